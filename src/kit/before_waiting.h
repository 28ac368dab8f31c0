#pragma once
// The main queue's "before waiting" moment: work that runs every time the main thread has done
// the work that was due and is about to wait for more (a run loop's observer of that activity),
// for passes that must follow everything a turn changed. Observers of lower order run first and,
// at equal order, in the order they were added; each repeats until removed. The backend that
// runs a queue says when the moment comes. Main thread only.

#include <QtGlobal>
#include <functional>

namespace kit {

class MainQueue;

quint64 addBeforeWaitingObserver(MainQueue& queue, int order, std::function<void()> work);
// Unknown or removed ids are ignored; safe inside an observer.
void removeBeforeWaitingObserver(MainQueue& queue, quint64 id);
bool hasBeforeWaitingObservers(const MainQueue& queue);

// --- For backends
// Runs the observers of `queue`: its main thread is about to wait.
void runBeforeWaitingObservers(MainQueue& queue);
// Runs once when the first observer of `queue` is added (a backend hooks its event loop then).
void setBeforeWaitingHook(MainQueue& queue, std::function<void()> firstObserverAdded);
// Forgets the observers and hook of a queue that goes away.
void forgetBeforeWaitingObservers(const MainQueue& queue);

}  // namespace kit
