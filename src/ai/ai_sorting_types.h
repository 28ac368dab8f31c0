#pragma once
// What an AI sorting run hands back: the model's folder suggestions, and the error type of the
// whole AI sorting with the messages the settings panel shows.

#include "settings/settings_options.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

struct AISortingFolderSuggestion {
  QString name;
  QStringList appNames;
  friend bool operator==(const AISortingFolderSuggestion&, const AISortingFolderSuggestion&) = default;
};

struct AISortingResult {
  QList<AISortingFolderSuggestion> folders;
  QStringList unassignedAppNames;
  friend bool operator==(const AISortingResult&, const AISortingResult&) = default;

  // The model's answer object. Both keys are required, and every folder needs "name" and
  // "appNames"; strings stay exactly as received. Nothing when the text breaks any of that.
  static std::optional<AISortingResult> decode(const QByteArray& json);
};

// Thrown by the AI sorting; `errorDescription` is what the user reads.
class AISortingError : public std::exception {
 public:
  enum class Kind { missingAPIKey, requestFailed, failedToParse, cancelled };

  static AISortingError missingAPIKey(AISortingProvider provider) { return {Kind::missingAPIKey, provider}; }
  static AISortingError requestFailed(AISortingProvider provider) { return {Kind::requestFailed, provider}; }
  static AISortingError failedToParse() { return {Kind::failedToParse, std::nullopt}; }
  static AISortingError cancelled() { return {Kind::cancelled, std::nullopt}; }

  Kind kind() const { return kind_; }
  // The provider of `missingAPIKey` and `requestFailed`; none for the other cases.
  std::optional<AISortingProvider> provider() const { return provider_; }
  // The localised message; never empty.
  QString errorDescription() const;
  const char* what() const noexcept override { return "AISortingError"; }

  friend bool operator==(const AISortingError& a, const AISortingError& b) {
    return a.kind_ == b.kind_ && a.provider_ == b.provider_;
  }

 private:
  AISortingError(Kind kind, std::optional<AISortingProvider> provider) : kind_(kind), provider_(provider) {}
  Kind kind_;
  std::optional<AISortingProvider> provider_;
};

// The calling run was cancelled: an error of its own, not an `AISortingError`.
struct AISortingTaskCancelled : std::exception {
  const char* what() const noexcept override { return "AI sorting task cancelled"; }
};
