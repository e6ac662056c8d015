/*
 * Hands out the program's own catalogue, read once from "usersetting/Config.ini" beside the
 * executable; before an application object exists, every call gets a fixed unread catalogue
 * instead.
 */
#include "platform/owncatalogue.h"

#include "platform/userpaths.h"

#include <QCoreApplication>

const OwnCatalogue &ownCatalogue()
{
    static const OwnCatalogue none = [] {
        OwnCatalogue unread;
        unread.error = QStringLiteral("no application object");
        return unread;
    }();
    // Checked on every call, so the unread answer is never cached and the one real read waits for
    // the application object.
    if (!QCoreApplication::instance())
        return none;
    // A local static is initialised once, under the compiler's own lock.
    static const OwnCatalogue once = [] {
        OwnCatalogue catalogue;
        catalogue.path = QCoreApplication::applicationDirPath() + QStringLiteral("/usersetting/Config.ini");
        catalogue.read = readIniFile(catalogue.path, kOwnFileLimit, &catalogue.values, &catalogue.error);
        return catalogue;
    }();
    return once;
}
