#pragma once
// The desktop's e-mail composer as the technical data needs it: recipients, a subject, and a
// body with the report file as attachment. Desktop mail clients are reached through a `mailto:`
// address, which carries no attachment, so the stand-in never takes the items and the report is
// shown in the file manager for the user to attach by hand. Main thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class EmailComposeService {
 public:
  virtual ~EmailComposeService() = default;
  virtual void setRecipients(const QStringList& recipients) = 0;
  virtual void setSubject(const QString& subject) = 0;
  // Whether the composer can take the body and the attached file.
  virtual bool canPerform(const QString& body, const QString& attachmentPath) const = 0;
  virtual void perform(const QString& body, const QString& attachmentPath) = 0;
};

// Looks up the composer; null when there is none.
using EmailComposeServiceLookup = std::function<std::shared_ptr<EmailComposeService>()>;

// The desktop's composer: it takes no attachment, so the report always goes the mailto way.
std::shared_ptr<EmailComposeService> mailtoOnlyComposer();
