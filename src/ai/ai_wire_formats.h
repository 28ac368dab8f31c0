#pragma once
// The JSON bodies exchanged with the two AI services: the Gemini API's generateContent and
// the Groq chat completions. Request records are only encoded, response records only decoded.
// `AISortingManager` inherits these, so they read as `AISortingManager::GeminiRequestBody`.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct AISortingWireFormats {
  // --- Gemini ---------------------------------------------------------------------------
  struct GeminiPart {
    QString text;
  };
  struct GeminiContent {
    QList<GeminiPart> parts;
  };
  struct GeminiRequestBody {
    QList<GeminiContent> contents;
    // One content with one part carrying the whole prompt, and nothing else.
    static GeminiRequestBody withPrompt(const QString& prompt) { return {{GeminiContent{{GeminiPart{prompt}}}}}; }
    QByteArray encoded() const;
  };

  struct GeminiResponsePart {
    std::optional<QString> text;
  };
  struct GeminiResponseContent {
    QList<GeminiResponsePart> parts;
  };
  struct GeminiResponseCandidate {
    GeminiResponseContent content;
  };
  struct GeminiResponse {
    std::optional<QList<GeminiResponseCandidate>> candidates;
    // Nothing when the body breaks the shape anywhere; `error` then describes the breach.
    static std::optional<GeminiResponse> decode(const QByteArray& data, QString* error = nullptr);
    // The first part's text of the first candidate; later candidates and parts are never read.
    std::optional<QString> answerText() const;
  };

  // --- Groq -----------------------------------------------------------------------------
  struct GroqMessage {
    QString role;
    QString content;
  };
  struct GroqRequestBody {
    QString model;
    QList<GroqMessage> messages;
    double temperature = 0.2;
    std::optional<int> maxCompletionTokens;
    std::optional<QString> reasoningEffort;
    // The body for a model: one user message, temperature 0.2, and the model's extra fields
    // (none for a model outside the known ones).
    static GroqRequestBody forModel(const QString& model, const QString& prompt);
    QByteArray encoded() const;
  };

  struct GroqResponseMessage {
    std::optional<QString> content;
  };
  struct GroqChoice {
    GroqResponseMessage message;
    std::optional<QString> finish_reason;
  };
  struct GroqResponse {
    std::optional<QList<GroqChoice>> choices;
    static std::optional<GroqResponse> decode(const QByteArray& data, QString* error = nullptr);
    // The first choice, which alone is read.
    const GroqChoice* firstChoice() const;
  };
};
