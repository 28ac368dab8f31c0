// The argument list of a desktop entry's Exec started without files: quoting undone first, then
// each word's field codes expanded, nothing ever handed to a shell.

#include "kit/desktop_entry_command.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopEntryCommand, QuotingIsUndoneAndFieldCodesExpandWordByWord) {
  const kit::DesktopEntryFields fields{QStringLiteral("Zebra Notes"), QStringLiteral("zebra"),
                                       QStringLiteral("/usr/share/applications/zebra.desktop")};
  struct Case {
    const char* exec;
    QStringList command;
  };
  const Case cases[] = {
      {"zebra", {"zebra"}},
      // File and URL codes without files, and the deprecated codes, leave no word behind.
      {"zebra %U", {"zebra"}},
      {"zebra %f --new %F %u %d %D %n %N %v %m", {"zebra", "--new"}},
      // %i is two words, or none without an icon; %c the name; %k the entry file; %% a percent.
      {"zebra %i --title %c", {"zebra", "--icon", "zebra", "--title", "Zebra Notes"}},
      {"zebra --name=%c --entry=%k 100%%", {"zebra", "--name=Zebra Notes", "--entry=/usr/share/applications/zebra.desktop", "100%"}},
      // Inside a word, file codes, unknown codes and a lone percent at the end expand to nothing.
      {"zebra --open=%f --x=%z end%", {"zebra", "--open=", "--x=", "end"}},
      // Quotes keep a word whole; backslashes escape inside them; what a shell would run is text.
      {"\"/opt/Zebra Notes/zebra\" \"two words\"", {"/opt/Zebra Notes/zebra", "two words"}},
      {"zebra \"say \\\"hi\\\"\" \"a\\\\b\" \"\\$HOME\"", {"zebra", "say \"hi\"", "a\\b", "$HOME"}},
      {"zebra ;echo $(id) `id` | cat > /tmp/x", {"zebra", ";echo", "$(id)", "`id`", "|", "cat", ">", "/tmp/x"}},
      // A value that only becomes a name through a code is expanded, not split again.
      {"zebra %c", {"zebra", "Zebra Notes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    const std::optional<QStringList> command = kit::desktopEntryCommand(QString::fromUtf8(c.exec), fields);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(*command, c.command);
  }
  EXPECT_EQ(kit::desktopEntryCommand(QStringLiteral("zebra %i"), {QStringLiteral("Zebra"), QString(), QString()}),
            QStringList{QStringLiteral("zebra")});
}

TEST(DesktopEntryCommand, AValueWithoutAProgramIsRefusedWithAReason) {
  for (const char* exec : {"", "   ", "%U", "%f %F", "\"unclosed", "\"\" --arg"}) {
    SCOPED_TRACE(exec);
    QString why;
    EXPECT_FALSE(kit::desktopEntryCommand(QString::fromUtf8(exec), {}, &why).has_value());
    EXPECT_FALSE(why.isEmpty());
  }
}

}  // namespace
