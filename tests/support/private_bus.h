#pragma once
// A bus daemon of the test's own, on a socket in a temporary folder, that starts no services:
// what a test sends on it reaches only the connections the test makes. Gone with the object.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // The address to connect to; empty (see error()) when the daemon did not start.
  QString address() const { return address_; }
  QString error() const { return error_; }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QString error_;
};
