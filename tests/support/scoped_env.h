#pragma once
// An environment variable put back as it was when the scope ends; set to `value` meanwhile when
// one is given.

#include "kit/environment.h"

#include <QByteArray>
#include <QtGlobal>

class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
  ScopedEnv(const char* name, const QByteArray& value) : ScopedEnv(name) { kit::setEnvironmentVariable(name, value); }
  ~ScopedEnv() {
    if (had_) kit::setEnvironmentVariable(name_, old_);
    else kit::unsetEnvironmentVariable(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};
