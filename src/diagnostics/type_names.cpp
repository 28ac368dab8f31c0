/*
 * Turns a type_info into a readable name with the C++ ABI's demangler, or keeps the raw name on
 * failure; the demangler allocates with malloc, hence std::free.
 */
#include "diagnostics/type_names.h"

#include <cstdlib>
#include <cxxabi.h>

QString diagnosticsTypeName(const std::type_info& type, bool qualified) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const QString result = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(type.name());
  std::free(name);
  if (qualified) return result;
  const qsizetype colons = result.lastIndexOf(QStringLiteral("::"));
  return colons < 0 ? result : result.mid(colons + 2);
}
