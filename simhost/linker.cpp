// The runtime's dynamic linker as the simulated process provides it. A
// module file that exists and can be read "loads" as a small module object
// of the host's, named as it was asked for; the references to these objects
// are counted so that a test can see the plug-in let go of them.
#include "platform/fs.h"
#include "platform/odrx/runtime.h"
#include "simhost/internal.h"

namespace vt::sim {
namespace {

int& refCount() {
    static int refs = 0;
    return refs;
}

class LinkedModule final : public OdRxModule {
  public:
    explicit LinkedModule(std::wstring path) : path_(std::move(path)) {}

    VT_ODRX_DELETING_DESTRUCTOR(LinkedModule)
    void addRef() override {
        ++refs_;
        ++refCount();
    }
    void release() override {
        --refCount();
        if (--refs_ == 0) delete this;
    }
    int32_t numRefs() const override { return refs_; }
    void* sysData() override { return nullptr; }
    void deleteModule() override {}
    void initApp() override {}
    void uninitApp() override {}
    VT_ODRX_CLASS_RESULT(OdString, moduleName) const override {
        VT_ODRX_RETURN(OdString, std::wstring_view(path_));
    }

  private:
    std::wstring path_;
    int32_t refs_ = 0;
};

class Linker final : public OdRxDynamicLinker {
  public:
    void addRef() override {}
    void release() override {}

    VT_ODRX_CLASS_RESULT(OdRxModulePtr, loadModule, const OdString& fileName, bool silent)
    override {
        try {
            auto& state = Host::instance().state();
            const std::size_t at = state.transcript.size();
            state.record(
                Event::Kind::LinkerLoad, fileName.view(),
                [&] { return std::wstring(silent ? L"1" : L"0"); }, RTNORM);
            if (state.faults.linker.strikes() ||
                !platform::platformFileSystem().openForReading(fileName.view())) {
                state.amend(at, RTERROR);
                VT_ODRX_RETURN(OdRxModulePtr);
            }
            VT_ODRX_RETURN(OdRxModulePtr, new LinkedModule(std::wstring(fileName.view())));
        } catch (...) {
            VT_ODRX_RETURN(OdRxModulePtr);
        }
    }
};

}  // namespace

int linkedRefs() { return refCount(); }

}  // namespace vt::sim

OdRxDynamicLinker* odrxDynamicLinker() {
    static vt::sim::Linker linker;
    return &linker;
}
