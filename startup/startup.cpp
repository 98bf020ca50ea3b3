/*
 * Runs the start-up sequence and answers two Lisp functions, with one process-wide set of flags as
 * the state between them. sw raises the complete flag near its end, so loadTimeStartUp publishes
 * the flags after calling it. GetVTModules reads the same flags but returns them as a list instead
 * of setting symbols.
 */
#include "startup/startup.h"

#include "host/resbuf.h"
#include "platform/odrx/OdString.h"
#include "startup/defaults.h"
#include "startup/install_record.h"
#include "startup/messages.h"
#include "startup/programs.h"

namespace vt {
namespace {

bool hasArguments() { return static_cast<bool>(ResbufList(sds_getargs())); }

void publishText(const wchar_t* symbol, const OdString& value) {
    putSymbol(symbol, RTSTR, value.c_str(), RTNONE);
}

}  // namespace

ModuleFlags& moduleFlags() {
    // Created on the first call and returned by reference, so what sw writes is seen by the later
    // readers.
    static ModuleFlags flags;
    return flags;
}

int loadTimeStartUp() {
    if (hasArguments()) {
        sds_alert(kBadArguments);
        return RTERROR;
    }
    // The handler ignores its parameter and asks the host for arguments, so null will do.
    sw(nullptr);
    publishModuleFlags();
    return RTNORM;
}

int publishModuleFlags() {
    const ModuleFlags& flags = moduleFlags();
    const struct {
        const wchar_t* symbol;
        std::int32_t value;
    } published[] = {
        {L"GKOMPLET", flags.complete}, {L"GKCE", flags.construction}, {L"GPOP", flags.descriptions},
        {L"GVYR", flags.products},     {L"GTOOLS", flags.tools},
    };
    for (const auto& flag : published) putSymbol(flag.symbol, RTSHORT, flag.value, RTNONE);
    return RTNORM;
}

int sw(sds_resbuf*) {
    if (hasArguments()) {
        sds_alert(kBadArgumentsGprk);
        return RTERROR;
    }
    InstallRecord record;
    if (!readInstallRecord(&record)) {
        sds_printf(kRecordUnreadable);
        return RTERROR;
    }
    // The doubled form is for text read as Lisp source. GENV below starts from the undoubled path,
    // since an assigned string is not parsed.
    const OdString programsDir = programsDirectory(record.path);
    loadPrograms(programsDir);
    setAllDefaults(programsDir);
    // Reached even when loads failed, because both results above are dropped.
    moduleFlags().complete = 1;

    publishText(L"GENV", installationRoot(record.path));
    publishText(L"LG3", record.userName);
    publishText(L"LG4", record.company);
    publishText(L"VEKTOMAVER", record.version);
    return RTNORM;
}

int GetVTModules(sds_resbuf*) {
    if (hasArguments()) {
        sds_alert(kBadArguments);
        return RTERROR;
    }
    const ModuleFlags& flags = moduleFlags();
    ResbufList list =
        build(RTSHORT, flags.complete, RTSHORT, flags.construction, RTSHORT, flags.descriptions,
              RTSHORT, flags.products, RTSHORT, flags.tools, RTNONE);
    // An empty list means it could not be built, and nothing is handed to the host.
    if (!list) return RTERROR;
    sds_retlist(list.get());
    return RTNORM;
}

}  // namespace vt
