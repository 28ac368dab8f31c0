#pragma once
// Type names for the developer traces: the readable name of an object's dynamic type.

#include <QString>
#include <typeinfo>

// The demangled name, with its namespaces (`qualified`) or bare.
QString diagnosticsTypeName(const std::type_info& type, bool qualified = false);
