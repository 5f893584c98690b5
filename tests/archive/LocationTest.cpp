#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

#include "Archive.h"

namespace ombrix {
namespace {

using Kind = ArchiveLocation::Kind;

TEST(ArchiveLocation, ParsesUrlsAndPathsAndRefusesPasswords) {
  struct Case {
    const char* text;
    // Expected when it parses: kind, host, port, user, database or path, and the text shown.
    std::optional<ArchiveLocation> location;
    const char* shown;  // or a part of the error
  };
  const auto pg = [](const char* host, int port, const char* user, const char* database) {
    ArchiveLocation l;
    l.kind = Kind::kPostgres;
    l.host = host;
    l.port = port;
    l.user = user;
    l.database = database;
    return std::optional<ArchiveLocation>(l);
  };
  const auto file = [](const char* path) {
    ArchiveLocation l;
    l.path = path;
    return std::optional<ArchiveLocation>(l);
  };
  const Case cases[] = {
      {"postgresql://anna@db.lab:5433/ombrix", pg("db.lab", 5433, "anna", "ombrix"),
       "postgresql://anna@db.lab:5433/ombrix"},
      {"postgres://db.lab/ombrix", pg("db.lab", 0, "", "ombrix"), "postgresql://db.lab/ombrix"},
      {"POSTGRESQL://[::1]:5432/lab%20a", pg("::1", 5432, "", "lab a"),
       "postgresql://[::1]:5432/lab%20a"},
      {"postgresql://j%40lab@/ombrix", pg("", 0, "j@lab", "ombrix"),
       "postgresql://j%40lab@/ombrix"},
      {"/home/anna/archive.sqlite", file("/home/anna/archive.sqlite"), "/home/anna/archive.sqlite"},
      {"lab:2.sqlite", file("lab:2.sqlite"), "lab:2.sqlite"},
      {"", std::nullopt, "No archive is given"},
      {"postgresql://anna:s3cret@db.lab/ombrix", std::nullopt,
       "anna:***@db.lab/ombrix\" holds a password"},
      {"postgresql://anna:s3cret@db.lab/x?sslmode=require", std::nullopt, "password"},
      {"postgresql://db.lab", std::nullopt, "the database name is missing"},
      {"postgresql://db.lab/", std::nullopt, "the database name is missing"},
      {"postgresql://db.lab:70000/x", std::nullopt, "outside 1..65535"},
      {"postgresql://db.lab:/x", std::nullopt, "the port after \":\" is empty"},
      {"postgresql://db.lab/x?sslmode=require", std::nullopt, "parameters after \"?\""},
      {"postgresql://%zz@db/x", std::nullopt, "bad %-escape"},
      {"mysql://db.lab/x", std::nullopt, "the kind \"mysql\" is not known"},
  };
  for (const Case& c : cases) {
    ArchiveLocation location;
    std::string error;
    const bool parsed = ParseArchiveLocation(c.text, location, error);
    ASSERT_EQ(parsed, c.location.has_value()) << c.text << ": " << error;
    if (!parsed) {
      EXPECT_THAT(error, ::testing::HasSubstr(c.shown)) << c.text;
      EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("s3cret"))) << c.text;
      continue;
    }
    EXPECT_EQ(location.kind, c.location->kind) << c.text;
    EXPECT_EQ(location.host, c.location->host) << c.text;
    EXPECT_EQ(location.port, c.location->port) << c.text;
    EXPECT_EQ(location.user, c.location->user) << c.text;
    EXPECT_EQ(location.database, c.location->database) << c.text;
    EXPECT_EQ(location.path, c.location->path) << c.text;
    EXPECT_EQ(location.Text(), c.shown) << c.text;
  }
}

TEST(ArchiveLocation, DefaultPathFollowsXdgDataHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const std::string data = savedData ? savedData : "";
  struct Case {
    const char* dataHome;  // nullptr: unset
    const char* expected;
  };
  setenv("HOME", "/home/anna", 1);
  for (const Case& c : {Case{"/srv/data/", "/srv/data/ombrix/archive.sqlite"},
                        Case{"relative", "/home/anna/.local/share/ombrix/archive.sqlite"},
                        Case{nullptr, "/home/anna/.local/share/ombrix/archive.sqlite"}}) {
    if (c.dataHome) {
      setenv("XDG_DATA_HOME", c.dataHome, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(DefaultArchivePath(), c.expected) << (c.dataHome ? c.dataHome : "unset");
  }
  if (savedData) setenv("XDG_DATA_HOME", data.c_str(), 1);
}

}  // namespace
}  // namespace ombrix
