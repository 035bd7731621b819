#pragma once
// For a test of the application's own settings file: the application's
// names while it lasts, then the tests' names and Qt's own settings format
// again.
#include <QCoreApplication>
#include <QSettings>
#include <QString>

namespace VodudAde::TestSupport {

class AsTheApplication {
public:
    AsTheApplication()
    {
        QCoreApplication::setOrganizationName("Corvane");
        QCoreApplication::setApplicationName("Tagsmith");
    }
    ~AsTheApplication()
    {
        QSettings::setDefaultFormat(QSettings::NativeFormat);
        QCoreApplication::setOrganizationName(m_organization);
        QCoreApplication::setApplicationName(m_application);
    }
    AsTheApplication(const AsTheApplication&) = delete;
    AsTheApplication& operator=(const AsTheApplication&) = delete;

private:
    const QString m_organization = QCoreApplication::organizationName();
    const QString m_application = QCoreApplication::applicationName();
};

} // namespace VodudAde::TestSupport
