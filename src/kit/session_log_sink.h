#pragma once
// The platform layer cannot call the session log directly; it reports lines here, and the session
// log installs itself as the sink. Lines reported before that are kept and handed over then.

#include <QString>
#include <functional>

namespace kit {

void reportToSessionLog(const QString& line);
// Installs the sink and delivers the lines kept so far; an empty function removes it.
void setSessionLogSink(std::function<void(const QString&)> sink);

}  // namespace kit
