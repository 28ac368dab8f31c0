#pragma once
// Changes to the process's environment, made safe against the threads that read it.
//
// The C library reads the environment without a lock, and adding a variable may move its table
// of entries and free the old one: a thread reading the environment meanwhile walks freed memory.
// Qt's own reads and changes share a lock, but the libraries under it read the environment
// directly (the session bus's finds its address there when it connects). Work on another thread
// that calls into such a library holds an EnvironmentReading for its length; the program changes
// its environment only through the functions below, which wait for every reading to end and hold
// new ones back until the change is made.
//
// The program itself changes its environment once, first thing in main, before any thread starts;
// the changes made later are the tests'. The readings keep the libraries' readers (the session bus's
// connection, GLib's parsing and launching of desktop entries) safe from those.

#include <QByteArray>

namespace kit {

void setEnvironmentVariable(const char* name, const QByteArray& value);
void unsetEnvironmentVariable(const char* name);

// A reading of the environment by a library, from its making until its end; it may be taken on
// one thread and handed to another, which ends it there.
class EnvironmentReading {
 public:
  EnvironmentReading();
  ~EnvironmentReading();
  EnvironmentReading(EnvironmentReading&& other) noexcept : held_(other.held_) { other.held_ = false; }
  EnvironmentReading& operator=(EnvironmentReading&&) = delete;
  EnvironmentReading(const EnvironmentReading&) = delete;
  EnvironmentReading& operator=(const EnvironmentReading&) = delete;

 private:
  bool held_ = true;
};

// How many changes wait for readings to end now, and how many readings are under way; for tests
// that order a change after a reading.
int environmentChangesWaiting();
int environmentReadingsHeld();

}  // namespace kit
