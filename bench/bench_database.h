/*
 * Builds a throwaway database through the application's own set-up functions, so benchmarks run
 * against the same kind of data source as the program. The constructor's steps depend on their
 * order: directory, ODBCINI, definition, database file, connection. A failed step aborts the
 * process, so a constructed object is connected. ODBCINI and the working directory belong to the
 * whole process, so two of these objects alive together would disturb each other. Sample students
 * are only built in memory; callers insert them.
 */
#pragma once
// What the database benchmarks share: a temporary working directory with its
// own data source and an empty zor.mdb, connected, and sample students.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/data_source_connection.h"
#include "app/datasource_definition.h"
#include "data/store/transaction.h"
#include "data/text/value.h"
#include "support/student_row.h"

namespace zor::bench {

class BenchDatabase {
  public:
    explicit BenchDatabase(const char* prefix) {
        prepareLocaleForOdbc();
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        // mkdtemp replaces the X's in place, so `pattern` holds the real directory name
        // afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        db = (dir / "zor.mdb").string();
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
        std::filesystem::current_path(dir);
        const auto driver = installedSqliteDriver();
        std::string error;
        if (!writeDataSourceDefinition(dataSourceDefinition(db, driver)) ||
            !createLocalDatabase(db, driver, error)) {
            std::fprintf(stderr, "setup: %s\n", error.c_str());
            std::abort();
        }
        if (!connectDataSource(trans)) {
            std::fprintf(stderr, "connect: %s\n", trans.SQLErrText.c_str());
            std::abort();
        }
    }
    ~BenchDatabase() {
        // The connection closes and the process leaves the directory before it is removed; the
        // error_code overloads keep the destructor from throwing.
        trans.disconnect();
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir, ec);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    void clearStudents() {
        if (trans.execute(R"(DELETE FROM "表1")") < 0) std::abort();
    }

    std::filesystem::path dir;
    std::string db;
    Transaction trans;
};

// `n` students with distinct 18-character identity numbers.
inline std::vector<std::vector<Text>> sampleStudents(int n) {
    static const char* const kDepartments[] = {"计算机科学与技术系", "数学系", "物理系", "化学系",
                                               "外语系"};
    // Numbers are 4101051990 followed by 10000000 + i, so row 42 gets 410105199010000042. They
    // stay distinct and 18 characters long while i is below 90,000,000.
    std::vector<std::vector<Text>> students;
    students.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        students.push_back(
            test::studentRow({{col::kDepartment, kDepartments[i % 5]},
                              {col::kGrade, std::to_string(2015 + i % 8)},
                              {col::kName, "学生" + std::to_string(i)},
                              {col::kSex, i % 2 ? "1" : "2"},
                              {col::kPeopleId, "4101051990" + std::to_string(10000000 + i)},
                              {col::kBirthDate, "1990-01-01"},
                              {col::kEnrolMonth, "201509"},
                              {col::kGraduationMonth, "201907"},
                              {col::kAddress, "河南省郑州市金水区文化路100号"},
                              {col::kYearsPaid, std::to_string(1 + i % 6)}}));
    return students;
}

}  // namespace zor::bench
