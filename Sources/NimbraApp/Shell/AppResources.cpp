#include "NimbraApp/Shell/AppResources.h"

#include <QtCore/qglobal.h>

// The macro declares the resource loader in the scope it is used in, and the loader is defined
// outside any namespace: it must be used from the global one.
static void initialiseNimbraAppResources()
{
    Q_INIT_RESOURCE(NimbraApp);
}

namespace AppResources {

void load()
{
    static const bool loaded = [] {
        initialiseNimbraAppResources();
        return true;
    }();
    (void)loaded;
}

} // namespace AppResources
