#include "testserver.h"
#include "testsupport.h"

#include "data/schema.h"
#include "data/tdm.h"

QString TestEnvironment::createDatabase() {
    if (TestServer::enabled())
        m_serverUri = TestServer::newDatabase();
    else
        ::createDatabase(databaseFile());
    return m_databaseFolder;
}

QString TestEnvironment::connectionString() const {
    return m_serverUri.isEmpty() ? Tdm::connectionStringFor(m_databaseFolder) : m_serverUri;
}

QString TestEnvironment::dbPath() const {
    return m_serverUri.isEmpty() ? m_databaseFolder : m_serverUri;
}

void TestEnvironment::connectDataModule(Tdm& dm) {
    createDatabase();
    dm.ADOConnection1.setConnectionString(connectionString());
    dm.ADOConnection1.open();
}
