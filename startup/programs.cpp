/*
 * Composes Lisp load expressions as text, submits them to the host one by one and reports each
 * status on the command line. A guard object in loadPrograms holds the echo setting while the
 * files load, and its destructor puts the setting back. A load that fails is reported but does not
 * stop the ones after it.
 */
#include "startup/programs.h"

#include "host/sds.h"
#include "platform/odrx/runtime.h"

namespace vt {
namespace {

// Base names in load order; the file is <name>.des, its echo label <name>.lsp.
constexpr const wchar_t* kProgramFiles[] = {
    L"Vt_main",   L"K_Koty",      L"K_koty_otv", L"K_otvory", L"K_schody",    L"K_steny",
    L"K_izolace", L"P_mistnosti", L"T_vykres",   L"T_tools",  L"V_materialy", L"V_vyrobky",
};

constexpr const wchar_t* kCommandEcho = L"CMDECHO";

void loadSupportModule(const OdString& programsDir) {
    OdRxDynamicLinker* linker = odrxDynamicLinker();
    // Without a linker only the module is skipped; the program files are still loaded.
    if (linker == nullptr) return;
    OdRxModulePtr module = linker->loadModule(programsDir + L"modos8.dll", true);
    module.release();
}

// Writes the saved command echo back when the run ends, however it ends;
// nothing when it was never read.
class SavedEcho {
  public:
    SavedEcho() : read_(sds_getvar(kCommandEcho, &value_) == RTNORM) {}
    SavedEcho(const SavedEcho&) = delete;
    SavedEcho& operator=(const SavedEcho&) = delete;
    ~SavedEcho() {
        if (read_) sds_setvar(kCommandEcho, &value_);
    }
    bool read() const { return read_; }
    const sds_resbuf& value() const { return value_; }

  private:
    // Must stay declared before read_: members are initialised in this order, and the other way
    // round the value just read would be zeroed again.
    sds_resbuf value_{};
    bool read_;
};

// The result type says which union member is valid. Any other type counts as not zero, so the echo
// is then switched off.
bool isZero(const sds_resbuf& value) {
    if (value.restype == RTSHORT) return value.resval.rint == 0;
    if (value.restype == RTLONG) return value.resval.rlong == 0;
    return false;
}

}  // namespace

int loadPrograms(OdString programsDir) {
    loadSupportModule(programsDir);

    // Has to be a named object created before the setvar: it saves the old value first and lives
    // until the function returns.
    const SavedEcho echo;
    if (echo.read() && !isZero(echo.value())) sds_command(RTSTR, L"(setvar \"CMDECHO\" 0)", RTNONE);

    for (const wchar_t* name : kProgramFiles) {
        const OdString command = OdString(L"(load \"") + programsDir + name + L".des\")";
        const int status = sds_command(RTSTR, command.c_str(), RTNONE);
        echoLoadResult(OdString(name) + L".lsp", status);
    }
    return RTNORM;
}

void echoLoadResult(OdString label, int status) {
    const wchar_t* outcome = nullptr;
    switch (status) {
        case RTNORM:
            outcome = L"...RTNORM";
            break;
        case RTREJ:
            outcome = L"...RTREJ";
            break;
        case RTERROR:
            outcome = L"...RTERROR";
            break;
        default:
            // Leaving here keeps outcome from being null when the text is joined.
            return;
    }
    const OdString text = OdString(L"\t") + label + outcome;
    sds_printf(text.c_str());
}

}  // namespace vt
