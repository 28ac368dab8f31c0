/*
 * Answers Qt's translation lookups from a hash that the program fills at run time. The first call
 * that adds entries creates the one translator and installs it; later calls only insert into its
 * hash, which stringsTableEntry() reads directly, without any context.
 */
#include "kit/strings_table.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kit {

namespace {

class StringsTable final : public QTranslator {
 public:
  bool isEmpty() const override { return entries.isEmpty(); }
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    // A null answer lets the key stand for itself.
    if (!sourceText) return {};
    const QString text = QString::fromUtf8(sourceText);
    if (context) {
      // For context "Menu" and text "Command", "Menu::Command" is looked up first and plain
      // "Command" only when that is missing.
      const auto qualified = entries.constFind(QString::fromUtf8(context) + QStringLiteral("::") + text);
      if (qualified != entries.constEnd()) return *qualified;
    }
    return entries.value(text);
  }

  QHash<QString, QString> entries;
};

StringsTable*& installedTable() {
  static StringsTable* table = nullptr;
  return table;
}

}  // namespace

void addStringsTableEntries(const QHash<QString, QString>& entries) {
  StringsTable*& table = installedTable();
  if (!table) {
    table = new StringsTable;  // lives as long as the process
    QCoreApplication::installTranslator(table);
  }
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) table->entries.insert(it.key(), it.value());
}

QString stringsTableEntry(const QString& key) {
  const StringsTable* table = installedTable();
  return table ? table->entries.value(key) : QString();
}

}  // namespace kit
