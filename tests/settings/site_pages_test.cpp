/*
 * Checks how a page address is built: sitePage joins a site and a path or returns nothing when
 * either is unusable, and siteAddress lets an environment variable override the built-in site.
 */
#include "settings/site_pages.h"

#include "kit/environment.h"

#include <gtest/gtest.h>

TEST(SitePagesTest, JoinsPagesUnderTheSiteAndRefusesMalformedAddresses) {
  struct Case {
    const char* site;
    const char* path;
    const char* expected;  // empty: nothing opens
  };
  // A trailing slash on the site does not double up in the result. Refused are sites with another
  // scheme, no host or a query, and paths that lack the leading slash or climb with "..".
  const Case cases[] = {
      {"https://marvek.com/tilefold", "/contact", "https://marvek.com/tilefold/contact"},
      {"https://marvek.com/tilefold/", "/trackpad.html", "https://marvek.com/tilefold/trackpad.html"},
      {"http://127.0.0.1:8080", "/privacy", "http://127.0.0.1:8080/privacy"},
      {"not an address", "/contact", ""},
      {"file:///etc", "/passwd", ""},
      {"javascript:alert(1)", "/contact", ""},
      {"https://", "/contact", ""},
      {"https://marvek.com/tilefold?x=1", "/contact", ""},
      {"https://marvek.com/tilefold", "contact", ""},
      {"https://marvek.com/tilefold", "/../../other", ""},
  };
  for (const Case& c : cases) {
    const auto page = sitePage(QString::fromUtf8(c.site), QString::fromUtf8(c.path));
    if (*c.expected == '\0') {
      EXPECT_FALSE(page.has_value()) << c.site << " " << c.path;
    } else {
      // Stops the test here, because the next line dereferences page.
      ASSERT_TRUE(page.has_value()) << c.site << " " << c.path;
      EXPECT_EQ(page->toString(), QString::fromUtf8(c.expected));
    }
  }
}

TEST(SitePagesTest, TheEnvironmentReplacesTheDefaultSite) {
  // The variable belongs to the whole process, so it is cleared before the default is checked and
  // again at the end for later tests.
  kit::unsetEnvironmentVariable("TILEFOLD_SITE_ADDRESS");
  EXPECT_EQ(siteAddress(), defaultSiteAddress);
  kit::setEnvironmentVariable("TILEFOLD_SITE_ADDRESS", "http://localhost:9000/x");
  EXPECT_EQ(sitePage(QStringLiteral("/contact"))->toString(), QStringLiteral("http://localhost:9000/x/contact"));
  kit::unsetEnvironmentVariable("TILEFOLD_SITE_ADDRESS");
}
