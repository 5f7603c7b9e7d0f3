#include "app/data_source_connection.h"

#include "data/transaction.h"

namespace zor {

bool connectDataSource(Transaction& sqlca) {
    sqlca.DBParm = "ConnectString='DSN=zor;UID=;PWD='";
    return sqlca.connect();
}

}  // namespace zor
