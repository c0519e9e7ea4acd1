// The run-time loading of the ODBC driver manager (unixODBC's libodbc.so.2): the loaded
// library and its table of calls. The library stays loaded until the process ends: the
// driver manager and its drivers keep process-wide state that unloading would strand.
#include "odbc_layer.h"

#include <dlfcn.h>

namespace {

struct Layer {
    std::string name = "libodbc.so.2";
    bool tried = false;
    void* library = nullptr;
    OdbcFunctions functions{};
    const OdbcFunctions* replacement = nullptr;
};

// Never destroyed: the open connection's holder still closes it through the layer while
// the process ends.
Layer& Current()
{
    static Layer& layer = *new Layer;
    return layer;
}

template <typename Function>
bool Find(void* library, const char* symbol, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    return function != nullptr;
}

bool FindAll(void* l, OdbcFunctions& f)
{
    return Find(l, "SQLAllocHandle", f.SQLAllocHandle) && Find(l, "SQLFreeHandle", f.SQLFreeHandle) &&
           Find(l, "SQLSetEnvAttr", f.SQLSetEnvAttr) && Find(l, "SQLSetConnectAttr", f.SQLSetConnectAttr) &&
           Find(l, "SQLDrivers", f.SQLDrivers) && Find(l, "SQLDriverConnect", f.SQLDriverConnect) &&
           Find(l, "SQLDisconnect", f.SQLDisconnect) && Find(l, "SQLGetInfo", f.SQLGetInfo) &&
           Find(l, "SQLEndTran", f.SQLEndTran) && Find(l, "SQLExecDirect", f.SQLExecDirect) &&
           Find(l, "SQLPrepare", f.SQLPrepare) && Find(l, "SQLBindParameter", f.SQLBindParameter) &&
           Find(l, "SQLExecute", f.SQLExecute) && Find(l, "SQLNumResultCols", f.SQLNumResultCols) &&
           Find(l, "SQLRowCount", f.SQLRowCount) && Find(l, "SQLFetch", f.SQLFetch) &&
           Find(l, "SQLGetData", f.SQLGetData) && Find(l, "SQLGetDiagRec", f.SQLGetDiagRec) &&
           Find(l, "SQLGetConnectAttr", f.SQLGetConnectAttr) && Find(l, "SQLDataSources", f.SQLDataSources) &&
           Find(l, "SQLFreeStmt", f.SQLFreeStmt) && Find(l, "SQLNumParams", f.SQLNumParams);
}

} // namespace

const OdbcFunctions* Odbc()
{
    Layer& layer = Current();
    if (layer.replacement != nullptr) return layer.replacement;
    if (!layer.tried) {
        layer.tried = true;
        void* library = dlopen(layer.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        OdbcFunctions functions{};
        if (library != nullptr && FindAll(library, functions)) {
            layer.library = library;
            layer.functions = functions;
        } else if (library != nullptr) {
            dlclose(library); // a library without the calls serves nothing
        }
    }
    return layer.library != nullptr ? &layer.functions : nullptr;
}

void UseOdbcFunctions(const OdbcFunctions* table)
{
    Current().replacement = table;
}

void ReloadOdbcLayer(const std::string& libraryName)
{
    Layer& layer = Current();
    layer.library = nullptr;
    layer.functions = {};
    layer.tried = false;
    layer.name = libraryName;
}
