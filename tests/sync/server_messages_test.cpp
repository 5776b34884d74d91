// libpq's texts (as PostgreSQL 15's libpq and server write them) told apart, and addresses shown
// again without their password.
#include "sync/server_messages.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ServerMessages, CommonFailuresAreToldApart) {
    const struct {
        const char* raw;
        ServerProblem problem;
    } cases[] = {
        {"The team server cannot be reached: connection to server at \"10.0.0.9\", port 5432 "
         "failed: Connection refused\n\tIs the server running on that host and accepting TCP/IP "
         "connections?",
         ServerProblem::NotReached},
        {"connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: No such file or "
         "directory\n\tIs the server running locally and accepting connections on that socket?",
         ServerProblem::NotReached},
        {"could not translate host name \"db.example\" to address: Name or service not known",
         ServerProblem::NotReached},
        {"connection to server at \"10.0.0.9\", port 5432 failed: timeout expired",
         ServerProblem::NotReached},
        {"The team server did not take the password: connection to server at \"db\", port 5432 "
         "failed: FATAL:  password authentication failed for user \"anna\"",
         ServerProblem::PasswordRefused},
        // Tried with a password, a missing database is still a missing database.
        {"The team server did not take the password: connection to server on socket \"/s\" "
         "failed: FATAL:  database \"quellmrak\" does not exist",
         ServerProblem::DatabaseMissing},
        {"The sync stopped: server closed the connection unexpectedly\n\tThis probably means the "
         "server terminated abnormally\n\tbefore or while processing the request.",
         ServerProblem::ConnectionLost},
        {"The sync stopped: no connection to the server", ServerProblem::ConnectionLost},
        {"The sync stopped: FATAL:  terminating connection due to administrator command",
         ServerProblem::ConnectionLost},
        {"The sync stopped: SSL SYSCALL error: EOF detected", ServerProblem::ConnectionLost},
        {"FATAL:  role \"bob\" does not exist", ServerProblem::Other},
        {"The sync stopped: ERROR:  duplicate key value violates unique constraint "
         "\"projects_name\"",
         ServerProblem::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server_problem(c.raw), c.problem) << c.raw;
        const PlainMessage plain = plain_server_message(c.raw);
        // The raw text of a common failure goes under Details, and only there.
        const bool other = c.problem == ServerProblem::Other;
        EXPECT_EQ(plain.details, other ? "" : c.raw) << c.raw;
        EXPECT_EQ(plain.text == c.raw, other) << c.raw;
    }
    EXPECT_EQ(plain_server_message(cases[0].raw).text,
              "The team server cannot be reached. Check this computer's network connection and "
              "the server's address under File > Team Server\u2026; if both are right, the "
              "server may be down: ask whoever runs it.");
    EXPECT_EQ(plain_server_message(cases[4].raw).text,
              "The team server did not take the password. Check it and sync again; whoever runs "
              "the server can set a new one.");
    EXPECT_EQ(plain_server_message(cases[5].raw).text,
              "The team server has no database \u201cquellmrak\u201d. Check the database's name "
              "in the server's address under File > Team Server\u2026");
    EXPECT_EQ(plain_server_message(cases[6].raw).text,
              "The connection to the team server was lost. What was sent is kept; the next sync "
              "completes it.");
    EXPECT_EQ(plain_server_message(cases[11].raw).text, cases[11].raw);
}

TEST(ServerMessages, AddressWithoutItsPassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://anna:s3cret@db.example.com/quellmark?sslmode=verify-full",
         "postgresql://anna@db.example.com/quellmark?sslmode=verify-full"},
        {"postgres://anna:p%40ss@db/q", "postgres://anna@db/q"},
        {"postgresql://anna@db/q?password=s3cret&sslmode=require",
         "postgresql://anna@db/q?sslmode=require"},
        {"postgresql://db/q?sslmode=require&pass%77ord=s3cret",
         "postgresql://db/q?sslmode=require"},
        {"postgresql://db/q?password=s3cret", "postgresql://db/q"},
        {"host=db password=s3cret user=anna", "host=db user=anna"},
        {"host=db  password = 'se cr\\'et' dbname=q", "host=db dbname=q"},
        {"service=team", "service=team"},
        {"postgresql://anna@db/q", "postgresql://anna@db/q"},
    };
    for (const auto& [typed, shown] : cases) {
        EXPECT_EQ(address_without_password(typed), shown) << typed;
    }
}

} // namespace
} // namespace qm
