#pragma once
// The PostgreSQL driver writes a log of every connection into the temporary
// folder, readable by every user of the machine, when the driver's section of
// odbcinst.ini turns it on (Debian's does: CommLog=1), for every connection
// whose data source does not turn it off (one written by hand). The process is given a copy of
// odbcinst.ini with the logs off (through ODBCINSTINI), kept in a folder of the user's own, so no
// system file is changed.

namespace zor {

// Before the first ODBC call of the process; once is enough, more do nothing.
// Does nothing when odbcinst.ini turns no log on.
void keepDriverLogsOff();

}  // namespace zor
