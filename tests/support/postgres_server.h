#pragma once
// A throwaway PostgreSQL server for the tests of one executable: a fresh
// cluster in a temporary folder, listening only on a Unix socket in that
// folder, started by the first test that asks for it and stopped (its folder
// removed) when the executable's tests end. As root the server runs as the
// `postgres` system user, which owns the folder.
//
// The cluster holds the role `zor` (no password, trusted on the socket), the
// role `zor_secret` (password kSecretPassword, which the socket asks for) and
// the database `zor` owned by `zor`, whose default collation is ICU's Chinese one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zor::test {

inline constexpr std::string_view kServerDatabase = "zor";
inline constexpr std::string_view kServerUser = "zor";
inline constexpr std::string_view kSecretUser = "zor_secret";
inline constexpr std::string_view kSecretPassword = "zor-secret-pw";

class PostgresServer {
  public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder of the server programs (initdb, pg_ctl, psql), when installed.
    static std::optional<std::filesystem::path> programFolder();

    // Creates the cluster and starts it; false with the reason in `error`.
    bool start(std::string& error);
    void stop();
    bool running() const { return running_; }

    // Where clients connect: the socket's folder and the port in its name.
    const std::filesystem::path& socketFolder() const { return dir_; }
    int port() const { return kPort; }

    // A connection string for the PostgreSQL driver to `database` as `user`.
    std::string connectString(std::string_view database = kServerDatabase,
                              std::string_view user = kServerUser) const;

    // Runs statements (separated by ';') as the superuser in `database`;
    // false with the server's words in `error`.
    bool execute(std::string_view sql, std::string& error,
                 std::string_view database = kServerDatabase) const;

    // Drops the two tables of the database zor, its journal and the table of its version,
    // so that the next start finds a new database. False with the reason.
    bool dropTables(std::string& error) const;

    // The psql program of the same server version.
    std::filesystem::path psqlPath() const;

  private:
    static constexpr int kPort = 5432;  // only names the socket file of our own folder

    std::filesystem::path dir_;
    int pid_ = -1;  // the postmaster
    bool running_ = false;
};

// The server of this test executable, started on first use; null when it
// cannot run, with the reason in `why`.
PostgresServer* sharedPostgresServer(std::string& why);

// Removes the file Debian's driver settings make psqlODBC write into the
// temporary directory for the process `pid` (a zor-cli child, or this one).
void removeDriverLog(long pid);

// True when PostgreSQL cases must run (CI is set): a missing server then fails
// them instead of skipping them.
bool postgresRequired();

}  // namespace zor::test

// Gives the test the shared server as `server` (a PostgresServer*): fails under
// CI when it cannot run, otherwise skips the test with the reason.
#define ZOR_REQUIRE_POSTGRES(server)                                                          \
    std::string zorPostgresWhy_;                                                              \
    ::zor::test::PostgresServer* server = ::zor::test::sharedPostgresServer(zorPostgresWhy_); \
    if (!server) {                                                                            \
        if (::zor::test::postgresRequired()) FAIL() << zorPostgresWhy_;                       \
        GTEST_SKIP() << zorPostgresWhy_;                                                      \
    }
