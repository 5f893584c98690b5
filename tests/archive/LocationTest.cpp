#include <gmock/gmock.h>

#include "Archive.h"

namespace ombrix {
namespace {

using ::testing::HasSubstr;

// What a location holds, in one line: "sqlite path" or "pg host port user database".
std::string Fields(const ArchiveLocation& l) {
  if (l.kind == ArchiveLocation::Kind::kSqlite) return "sqlite " + l.path;
  return "pg " + l.host + " " + std::to_string(l.port) + " " + l.user + " " + l.database;
}

TEST(ArchiveLocation, ParsesUrlsAndPathsAndRefusesPasswords) {
  struct Case {
    const char* text;
    const char* fields;  // nullptr: refused
    const char* shown;   // Text(), or a part of the error
  };
  const Case cases[] = {
      {"postgresql://anna@db.lab:5433/ombrix", "pg db.lab 5433 anna ombrix",
       "postgresql://anna@db.lab:5433/ombrix"},
      {"postgres://db.lab/ombrix", "pg db.lab 0  ombrix", "postgresql://db.lab/ombrix"},
      {"POSTGRESQL://[::1]:5432/lab%20a", "pg ::1 5432  lab a", "postgresql://[::1]:5432/lab%20a"},
      {"postgresql://j%40lab@/ombrix", "pg  0 j@lab ombrix", "postgresql://j%40lab@/ombrix"},
      {"/home/anna/archive.sqlite", "sqlite /home/anna/archive.sqlite",
       "/home/anna/archive.sqlite"},
      {"lab:2.sqlite", "sqlite lab:2.sqlite", "lab:2.sqlite"},
      {"", nullptr, "No archive is given"},
      {"postgresql://anna:s3cret@db.lab/ombrix", nullptr,
       "anna:***@db.lab/ombrix\" holds a password"},
      {"postgresql://anna:s3cret@db.lab/x?sslmode=require", nullptr, "password"},
      {"postgresql://db.lab", nullptr, "the database name is missing"},
      {"postgresql://db.lab/", nullptr, "the database name is missing"},
      {"postgresql://db.lab:70000/x", nullptr, "outside 1..65535"},
      {"postgresql://db.lab:/x", nullptr, "the port after \":\" is empty"},
      {"postgresql://db.lab/x?sslmode=require", nullptr, "parameters after \"?\""},
      {"postgresql://%zz@db/x", nullptr, "bad %-escape"},
      {"mysql://db.lab/x", nullptr, "the kind \"mysql\" is not known"},
  };
  for (const Case& c : cases) {
    ArchiveLocation location;
    std::string error;
    const bool parsed = ParseArchiveLocation(c.text, location, error);
    ASSERT_EQ(parsed, c.fields != nullptr) << c.text << ": " << error;
    if (parsed) {
      EXPECT_EQ(Fields(location), c.fields) << c.text;
      EXPECT_EQ(location.Text(), c.shown) << c.text;
    } else {
      EXPECT_THAT(error, HasSubstr(c.shown)) << c.text;
      EXPECT_THAT(error, ::testing::Not(HasSubstr("s3cret"))) << c.text;
    }
  }
}

}  // namespace
}  // namespace ombrix
