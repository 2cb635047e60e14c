// A host that forgets to create its application object before it uses the plug-in: it loads
// the plug-in and calls each export once. The plug-in must refuse the calls, not end the process.

#include <library/LancamentoPlugin.h>

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto dbSync = reinterpret_cast<DBSyncFunction>(dlsym(handle, "DBSync"));
    auto exFLancamento = reinterpret_cast<ExFLancamentoFunction>(dlsym(handle, "Ex_F_Lancamento"));
    auto libExit = reinterpret_cast<LibExitFunction>(dlsym(handle, "LibExit"));
    if (!dbSync || !exFLancamento || !libExit)
        return 2;
    const int attached = dbSync(0, nullptr, 0);
    exFLancamento(0, true);
    exFLancamento(0, false);
    libExit();
    std::printf("DBSync returned %d\n", attached);
    return 0;
}
