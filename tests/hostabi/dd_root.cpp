// Stand-in of the host's runtime, DD_Root_2.06_8.dll, built for Microsoft's
// C++ ABI as the real one is. Its string and the operations that objects
// and modules take over come from simhost/runtime.cpp, compiled here again;
// its dynamic linker is its own: a module file that can be opened "loads" as
// a module object of the runtime's, counted so that the host stand-in can
// see the plug-in let go of it.
#include "platform/odrx/runtime.h"
#include "tests/hostabi/freestanding.h"

void* odrxAlloc(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void odrxFree(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

namespace {

struct LinkerRecord {
    int loads;
    int handedOut;
    int liveModules;
    bool lastSilent;
    wchar_t lastName[520];
};
LinkerRecord record;

class LoadedModule final : public OdRxModule {
  public:
    explicit LoadedModule(const OdString& path) : path_(path) { ++record.liveModules; }
    ~LoadedModule() override { --record.liveModules; }

    void addRef() override { ++refs_; }
    void release() override {
        if (--refs_ == 0) delete this;
    }
    int32_t numRefs() const override { return refs_; }
    void* sysData() override { return nullptr; }
    void deleteModule() override { delete this; }
    void initApp() override {}
    void uninitApp() override {}
    OdString moduleName() const override { return path_; }

  private:
    OdString path_;
    int32_t refs_ = 0;
};

class Linker final : public OdRxDynamicLinker {
  public:
    void addRef() override {}
    void release() override {}

    OdRxModulePtr loadModule(const OdString& fileName, bool silent) override {
        ++record.loads;
        record.lastSilent = silent;
        const wchar_t* name = fileName.c_str();
        int i = 0;
        for (; name[i] != 0 && i < 519; ++i) record.lastName[i] = name[i];
        record.lastName[i] = 0;
        HANDLE file =
            CreateFileW(name, kGenericRead, kShareRead, nullptr, kOpenExisting, 0, nullptr);
        if (file == VT_INVALID_HANDLE) return OdRxModulePtr();
        CloseHandle(file);
        ++record.handedOut;
        return OdRxModulePtr(new LoadedModule(fileName));
    }
};

alignas(Linker) unsigned char linkerPlace[sizeof(Linker)];
Linker* linker = nullptr;

}  // namespace

OdRxDynamicLinker* odrxDynamicLinker() {
    if (linker == nullptr) linker = new (linkerPlace) Linker;
    return linker;
}

// What the host stand-in reads of the linker: the loads asked for, the
// module objects handed out and those still alive, the flag and file name of the last load.
extern "C" __declspec(dllexport) int vtLinkerLoads() { return record.loads; }
extern "C" __declspec(dllexport) int vtLinkerHandedOut() { return record.handedOut; }
extern "C" __declspec(dllexport) int vtLinkerLiveModules() { return record.liveModules; }
extern "C" __declspec(dllexport) bool vtLinkerLastSilent() { return record.lastSilent; }
extern "C" __declspec(dllexport) const wchar_t* vtLinkerLastName() { return record.lastName; }
