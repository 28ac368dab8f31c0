/*
 * Builds the panel model on the program's own sorting classes and replaces only their
 * surroundings. A request travels from the manager through the HTTP client to the local server,
 * whose handler calls onRequest and then returns the current answer. Much of the work is queued,
 * so results are read after run() has drained the virtual clock. Members are declared in the order
 * they depend on each other, and the constructor creates the remaining objects in that order too.
 */
#pragma once
// The AI sorting panel's services for tests: a catalogue over bundles on disk (Chess, Notes and
// Safari to sort; the former launcher, the program itself and a hidden one never sent), API keys
// in memory, the AI service on loopback answering `answer`, fresh settings and an analytics
// reporter. Over a test window for the panel's view.

#include "ai/ai_api_key_storage.h"
#include "ai/ai_http_client.h"
#include "ai/ai_sorting_layout.h"
#include "ai/ai_sorting_manager.h"
#include "ai/folder_suggestion_target.h"
#include "ai/local_http_server.h"
#include "catalogue/app_manager.h"
#include "controls_fixture.h"
#include "diagnostics/log_manager.h"
#include "kit/property_list.h"
#include "kit/secret_store.h"
#include "kit/usage_analytics.h"
#include "settings/settings_manager.h"
#include "settings/usage_analytics_bridge.h"
#include "settingsui/ai_sorting_panel_model.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The reply is JSON inside JSON: the folder list becomes a string under "text", and QJsonDocument
// escapes its quotes. The folders argument is pasted in unescaped, so it must itself be a valid
// JSON array.
inline QByteArray geminiAnswer(const QString& folders) {
  const QString text = QStringLiteral(R"({"folders":%1,"unassignedAppNames":[]})").arg(folders);
  return QJsonDocument(QJsonObject{{"candidates", QJsonArray{QJsonObject{
                                                     {"content", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", text}}}}}}}}}})
      .toJson(QJsonDocument::Compact);
}

// Safari appears neither in a folder nor among the unassigned names, so the default reply leaves
// one of the three sent apps unmentioned.
inline const QByteArray kUtilities = geminiAnswer(R"([{"name":"Utilities","appNames":["Chess","Notes"]}])");

class AISortingFixture : public ControlsFixture {
 protected:
  AISortingFixture() {
    const QString apps = backend.paths().system(QStringLiteral("/Applications"));
    for (const char* name : {"Chess", "Notes", "Safari", "Launchpad", "Tilefold", "Secret"}) writeBundle(apps, name);
    // Both addresses lead to the same local server, so one handler serves either provider.
    http.setSettings({service.baseUrl(), service.baseUrl()});
    AppManager::Settings catalogueSettings;
    catalogueSettings.foldersListSortOption = [] { return QStringLiteral("Custom"); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    catalogue->setHiddenApps({apps + QStringLiteral("/Secret.app")});
    target = std::make_unique<AppManagerSuggestionTarget>(*catalogue, nullptr);
    layout = std::make_unique<AISortingLayout>(*target, log);
    // The handler reads answer through this on each request, so a test may replace it after
    // construction. As onRequest runs first, it can even change the reply to the request it is
    // looking at.
    service.setHandler([this](const RecordedRequest& r) {
      if (onRequest) onRequest(r);
      return answer;
    });
    // Must come last: dependencies() dereferences the catalogue and the layout.
    makeModel();
  }

  void writeBundle(const QString& folder, const QString& name) {
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    // Creates Contents on the way, which has to exist before the property list can be written. The
    // executable is named in the list, but no such file is made.
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleName", name}, {"CFBundleExecutable", name}});
  }

  AISortingPanelModel::Dependencies dependencies() {
    // Any provider other than groq gets the Gemini key storage.
    return {settings, *catalogue, manager, *layout, analytics,
            [this](AISortingProvider p) -> AIAPIKeyStorage& { return p == AISortingProvider::groq ? groqKey : geminiKey; }};
  }
  // Calling it again gives a fresh panel over the same services, settings and keys. The new model
  // is built before the old one is destroyed, so both exist for a moment.
  void makeModel() { model = std::make_unique<AISortingPanelModel>(dependencies()); }

  void storeKey(const AIAPIKeyStorage& storage, const QString& key) {
    storage.saveKey(key);
    // Drains the queue so that work started by the save is done before the test continues.
    run();
  }
  void showTab() {
    model->loadAIKeyState();
    run();
  }
  void run() { backend.virtualClock().runUntilIdle(); }

  // The application names the last request listed.
  QStringList sentNames() const {
    if (service.requests().isEmpty()) return {};
    // Follows the Gemini request shape, contents[0].parts[0].text, so it suits requests in that
    // form only.
    const QString prompt = QJsonDocument::fromJson(service.requests().last().body)
                               .object()["contents"].toArray()[0].toObject()["parts"].toArray()[0].toObject()["text"].toString();
    QStringList out;
    // Keeps what follows the heading and takes the lines marked "- ", so "- Chess" yields "Chess"
    // and other prompt text is passed over.
    for (const QString& line : prompt.section(QStringLiteral("Apps (names only):\n"), 1).split(u'\n')) {
      if (line.startsWith(QStringLiteral("- "))) out << line.mid(2);
    }
    return out;
  }
  QStringList folderNames() const {
    QStringList out;
    for (const Folder& f : catalogue->folders()) out << f.name;
    return out;
  }
  QStringList shownAlerts() {
    QStringList out;
    for (const auto& a : backend.testWindowServer().shownAlerts()) out << a.messageText;
    return out;
  }

  QStringList lines;
  // The sink appends to lines, which is therefore declared first and outlives the log.
  LogManager log{backend.notificationCenter(), backend.mainBundle(), 1, [this](const QString& l) { lines << l; }};
  kit::InMemorySecretStore store;
  AIAPIKeyStorage geminiKey{"com.tilefold.gemini", "google_ai_studio_api_key", "Gemini", store, log};
  AIAPIKeyStorage groqKey{"com.tilefold.groq", "groq_api_key", "Groq", store, log};
  LocalHttpServer service;
  CannedResponse answer{200, kUtilities};
  std::function<void(const RecordedRequest&)> onRequest;
  AIHttpClient http;
  AISortingManager manager{geminiKey, groqKey, http, log, {[] { return QStringList{"en"}; }, [] { return QStringList(); }}};
  SettingsManager settings{backend.standardUserDefaults()};
  kit::UsageAnalytics reporter;
  UsageAnalyticsBridge analytics{settings, reporter, {}};
  // These four are destroyed in reverse, the model first and the catalogue last, so an object goes
  // before the ones it was built on.
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppManagerSuggestionTarget> target;
  std::unique_ptr<AISortingLayout> layout;
  std::unique_ptr<AISortingPanelModel> model;
};
