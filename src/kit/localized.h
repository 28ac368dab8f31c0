#pragma once
// Texts shown to the user: the English text is the key, the comment says where it is shown.

#include <QCoreApplication>
#include <QString>

namespace kit {

inline QString localized(const char* context, const char* english, const char* comment = nullptr) {
  return QCoreApplication::translate(context, english, comment);
}

}  // namespace kit
