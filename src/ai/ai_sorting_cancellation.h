#pragma once
// The cancellation of one AI sorting run, shared between the caller that may cancel it and the
// run that checks it. Cancelling also abandons the request in flight.

#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class AISortingCancellation {
 public:
  static std::shared_ptr<AISortingCancellation> make() { return std::make_shared<AISortingCancellation>(); }

  // Any thread; later calls do nothing.
  void cancel();
  bool isCancelled() const;

  // `onCancel` runs once, on the cancelling thread, if the run is cancelled while registered
  // (at once when it already is). The id removes it.
  quint64 subscribe(std::function<void()> onCancel);
  void unsubscribe(quint64 id);

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  quint64 nextId_ = 1;
  std::map<quint64, std::function<void()>> handlers_;
};
