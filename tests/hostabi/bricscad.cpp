// Stand-in of the host's executable, bricscad.exe, built for Microsoft's C++
// ABI as the real one is:
//   bricscad.exe <registry file> <Lisp expression>...
// It exports the sds_ functions (each jumps to the simulated host's own, in
// vt_simhost.dll, reached through vt_hostbridge.dll) and loads vtdrx.dll
// beside it the way the runtime does: the API version, the module object,
// every slot of its virtual table driven through the runtime's class
// declarations, the module deletion and a second object; then the load
// request and each expression through the simulated host, whose output goes
// to standard output as the host command writes it. Last, the second object
// is deleted through its destructor slot, and the object created after that
// must be a new one. Every failed check is a line on standard error and
// makes the exit status 1.
//
// The runtime beside it (DD_Root_2.06_8.dll) must find the support module
// in the installation: every load the plug-in asks for must hand out a
// module object, and the plug-in must have let go of each.
#include "platform/odrx/runtime.h"
#include "tests/hostabi/bridge.h"
#include "tests/hostabi/freestanding.h"

extern "C" {

// The simulated host's sds_ functions, in the order of kSdsNames. The
// exports are those of host/bricscad.def, the plug-in's import list.
void* vtSdsTable[16];

#define VT_SDS(index, name) \
    __attribute__((naked)) void name() { asm volatile("jmp *_vtSdsTable+" #index "*4"); }
VT_SDS(0, sds_alert)
VT_SDS(1, sds_buildlist)
VT_SDS(2, sds_command)
VT_SDS(3, sds_defun)
VT_SDS(4, sds_fail)
VT_SDS(5, sds_getargs)
VT_SDS(6, sds_getfuncode)
VT_SDS(7, sds_getsym)
VT_SDS(8, sds_getvar)
VT_SDS(9, sds_invoke)
VT_SDS(10, sds_printf)
VT_SDS(11, sds_putsym)
VT_SDS(12, sds_relrb)
VT_SDS(13, sds_retlist)
VT_SDS(14, sds_retvoid)
VT_SDS(15, sds_setvar)

__declspec(dllimport) int vtLinkerLoads();
__declspec(dllimport) int vtLinkerHandedOut();
__declspec(dllimport) int vtLinkerLiveModules();
__declspec(dllimport) bool vtLinkerLastSilent();
__declspec(dllimport) const wchar_t* vtLinkerLastName();

}  // extern "C"

namespace {

using vt::standin::endsWith;
using vt::standin::sameText;

const char* const kSdsNames[16] = {
    "sds_alert",      "sds_buildlist", "sds_command", "sds_defun",  "sds_fail",   "sds_getargs",
    "sds_getfuncode", "sds_getsym",    "sds_getvar",  "sds_invoke", "sds_printf", "sds_putsym",
    "sds_relrb",      "sds_retlist",   "sds_retvoid", "sds_setvar",
};

int checks = 0;
int failures = 0;

void check(bool ok, const wchar_t* what) {
    ++checks;
    if (ok) return;
    ++failures;
    vtBridgeComplain(what);
}

// |n| in decimal followed by |tail|, in |out|.
const wchar_t* counted(wchar_t (&out)[64], int n, const wchar_t* tail) {
    wchar_t digits[12];
    int k = 0;
    do {
        digits[k++] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n > 0 && k < 11);
    int i = 0;
    while (k > 0) out[i++] = digits[--k];
    while (*tail != 0 && i < 63) out[i++] = *tail++;
    out[i] = 0;
    return out;
}

// A call that pops its own arguments (thiscall) must leave the stack as it
// found it: a callee that pops too much or too little shows here.
#define VT_STACK_KEPT(what, ...)                               \
    do {                                                       \
        uintptr_t before = 0, after = 0;                       \
        asm volatile("movl %%esp, %0" : "=r"(before));         \
        __VA_ARGS__;                                           \
        asm volatile("movl %%esp, %0" : "=r"(after));          \
        check(before == after, what L": the stack as it was"); \
    } while (0)

// Whether a virtual table's slot is the function |target|, directly or
// through an import thunk (jmp through the import address table).
bool slotReaches(const void* object, int slot, const void* target) {
    const void* const* table = *static_cast<const void* const* const*>(object);
    const auto* code = static_cast<const unsigned char*>(table[slot]);
    if (target == nullptr) return false;
    if (code == target) return true;
    if (code[0] == 0xFF && code[1] == 0x25) {
        void* const* cell;
        __builtin_memcpy(&cell, code + 2, sizeof cell);
        return *cell == target;
    }
    return false;
}

using ApiVersion = void (*)(int& major, int& minor, int& build, int& revision);
using CreateModule = OdRxModule* (*)(HINSTANCE& instance);
using EntryPoint = int (*)(int request);

// The slots that the module takes over from the runtime, with the names
// under which the runtime exports their functions.
struct TakenOver {
    int slot;
    const char* name;
};
const TakenOver kTakenOver[] = {
    {1, "?queryX@OdRxModule@@UBEPAVOdRxObject@@PBVOdRxClass@@@Z"},
    {2, "?x@OdRxObject@@UBEPAV1@PBVOdRxClass@@@Z"},
    {3, "?isA@OdRxModule@@UBEPAVOdRxClass@@XZ"},
    {7, "?clone@OdRxObject@@UBEPAV1@XZ"},
    {8, "?copyFrom@OdRxObject@@UAEXPBV1@@Z"},
    {9, "?comparedTo@OdRxObject@@UBEHPBV1@@Z"},
    {10, "?isEqualTo@OdRxObject@@UBE_NPBV1@@Z"},
};

void driveModule(OdRxModule* module, HINSTANCE plugin) {
    int32_t refs = 1;
    VT_STACK_KEPT(L"numRefs", refs = module->numRefs());
    check(refs == 0, L"a new module object has no references");
    VT_STACK_KEPT(L"addRef", module->addRef());
    check(module->numRefs() == 1, L"addRef counts up");
    VT_STACK_KEPT(L"release", module->release());
    module->release();
    module->release();
    check(module->numRefs() == -2, L"release counts down, below zero too");
    module->addRef();
    module->addRef();
    check(module->numRefs() == 0, L"the count back at zero");

    void* handle = nullptr;
    VT_STACK_KEPT(L"sysData", handle = module->sysData());
    check(handle == plugin, L"sysData answers the plug-in's instance handle");
    VT_STACK_KEPT(L"initApp", module->initApp());
    VT_STACK_KEPT(L"uninitApp", module->uninitApp());
    check(module->numRefs() == 0 && module->sysData() == plugin,
          L"initApp and uninitApp change nothing");

    wchar_t expected[260] = {};
    GetModuleFileNameW(plugin, expected, 260);
    {
        OdString name;
        VT_STACK_KEPT(L"moduleName", name = module->moduleName());
        check(expected[0] != 0 && sameText(name.c_str(), expected),
              L"moduleName answers the plug-in's file");
        check(endsWith(name.c_str(), L"vtdrx.dll"), L"moduleName names vtdrx.dll");
    }

    HMODULE runtime = GetModuleHandleW(L"DD_Root_2.06_8.dll");
    for (const TakenOver& t : kTakenOver)
        check(slotReaches(module, t.slot, GetProcAddress(runtime, t.name)),
              L"a slot taken over unchanged is the runtime's function");
    const OdRxObject* self = module;
    VT_STACK_KEPT(L"queryX", self = module->queryX(nullptr));
    check(self == nullptr, L"queryX answers no extension");
    VT_STACK_KEPT(L"x", self = module->x(nullptr));
    check(self == nullptr, L"x answers no extension");
    OdRxClass* cls = reinterpret_cast<OdRxClass*>(1);
    VT_STACK_KEPT(L"isA", cls = module->isA());
    check(cls == nullptr, L"isA answers the runtime's description");
    VT_STACK_KEPT(L"clone", self = module->clone());
    check(self == nullptr, L"a module is not cloned");
    VT_STACK_KEPT(L"copyFrom", module->copyFrom(module));
    int order = 1;
    VT_STACK_KEPT(L"comparedTo", order = module->comparedTo(module));
    check(order == 0, L"a module equals itself in order");
    bool equal = false;
    VT_STACK_KEPT(L"isEqualTo", equal = module->isEqualTo(module));
    check(equal, L"a module is equal to itself");
}

int run() {
    check(vtBridgeArgumentCount() >= 1, L"usage: bricscad.exe <registry file> <expression>...");
    if (failures != 0) return 2;
    check(vtBridgeStart(vtBridgeArgument(0)) != 0, L"the registry file could not be read");
    for (int i = 0; i < 16; ++i) {
        vtSdsTable[i] = vtBridgeSdsFunction(kSdsNames[i]);
        check(vtSdsTable[i] != nullptr, L"the simulated host lacks an sds_ function");
    }
    if (failures != 0) return 2;

    HMODULE plugin = LoadLibraryW(L"vtdrx.dll");
    check(plugin != nullptr, L"vtdrx.dll does not load");
    if (plugin == nullptr) return 1;
    auto getApiVersion =
        reinterpret_cast<ApiVersion>(GetProcAddress(plugin, "?odrxGetAPIVersion@@YAXAAH000@Z"));
    auto createModule = reinterpret_cast<CreateModule>(
        GetProcAddress(plugin, "?odrxCreateModuleObject@@YAPAVOdRxModule@@AAPAUHINSTANCE__@@@Z"));
    auto entryPoint = reinterpret_cast<EntryPoint>(GetProcAddress(plugin, "acrxEntryPoint"));
    check(getApiVersion != nullptr && createModule != nullptr && entryPoint != nullptr,
          L"an entry point is missing");
    check(GetProcAddress(plugin, "_Z17odrxGetAPIVersionRiS_S_S_") == nullptr,
          L"the GNU name is exported");
    if (getApiVersion == nullptr || createModule == nullptr || entryPoint == nullptr) return 1;

    int version[4] = {-1, -1, -1, -1};
    VT_STACK_KEPT(L"odrxGetAPIVersion",
                  getApiVersion(version[0], version[1], version[2], version[3]));
    check(version[0] == 2 && version[1] == 6 && version[2] == 1 && version[3] == 0,
          L"the API version is 2.6.1.0");

    HINSTANCE instance = plugin;
    OdRxModule* module = createModule(instance);
    check(module != nullptr && instance == nullptr, L"the module object, the handle taken");
    if (module == nullptr) return 1;
    HINSTANCE again = plugin;
    check(createModule(again) == module && again == plugin, L"one module object");
    driveModule(module, plugin);
    VT_STACK_KEPT(L"deleteModule", module->deleteModule());

    instance = plugin;
    OdRxModule* second = createModule(instance);
    check(second != nullptr && instance == nullptr, L"a new object after the deletion");
    if (second == nullptr) return 1;
    check(second->numRefs() == 0 && second->sysData() == plugin,
          L"the new object starts with no references");

    check(vtBridgeLoad(entryPoint) == 0, L"acrxEntryPoint answers 0 to the load request");
    for (int i = 1; i < vtBridgeArgumentCount(); ++i)
        check(vtBridgeEvaluate(vtBridgeArgument(i)) != 0, L"an expression raised a Lisp error");

    check(
        vtLinkerLoads() >= 1 && vtLinkerLastSilent() && endsWith(vtLinkerLastName(), L"modos8.dll"),
        L"the support module asked of the runtime's linker, silently");
    check(vtLinkerHandedOut() == vtLinkerLoads(), L"each load found the support module");
    check(vtLinkerLiveModules() == 0, L"the plug-in let go of every loaded module");
    check(vtBridgeLiveBuffers() == 0 && vtBridgeStrayReleases() == 0,
          L"every result buffer released once");

    // The object deleted as the runtime deletes any object: slot 0 with the
    // flag that frees it. It holds references then, which a new object
    // would not.
    second->addRef();
    second->addRef();
    VT_STACK_KEPT(L"the deleting destructor", delete second);
    instance = plugin;
    OdRxModule* third = createModule(instance);
    check(third != nullptr && instance == nullptr,
          L"a new object after the deletion through the destructor slot");
    if (third == nullptr) return 1;
    check(third->numRefs() == 0 && third->sysData() == plugin,
          L"the object after the destructor slot starts with no references");
    third->deleteModule();
    vtBridgeFinish();
    wchar_t summary[64];
    if (failures == 0) vtBridgeComplain(counted(summary, checks, L" checks passed"));
    return failures == 0 ? 0 : 1;
}

}  // namespace

extern "C" void start() { ExitProcess(static_cast<unsigned>(run())); }
