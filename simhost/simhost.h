// The simulated CAD host: the process that loads the plug-in on machines
// without the real host. It implements the sds_ functions of host/sds.h, the
// runtime's dynamic linker, and (on POSIX) the Windows registry and module
// file name calls, over a small Lisp of its own.
//
// Tests and the `vektoma` command drive it through Host::instance(). On
// request it keeps a transcript of every request the plug-in makes; it counts
// the result buffers that are alive, and lets a test inject the faults the
// plug-in must survive.
//
// How the host answers:
// - sds_defun defines the name as a Lisp function of the module (RTNORM);
//   calling it from Lisp sends request RQSUBR with the code and the evaluated
//   arguments as the call in progress.
// - sds_getargs gives a new copy of the call's arguments each time; null
//   when there are none, or outside a call.
// - sds_retlist: a list of one item makes that item the call's value, a list
//   of several items a list of them. After sds_retvoid the call has no value;
//   after neither, its value is nil.
// - sds_putsym takes exactly one item or one RTLB .. RTLE list; any other
//   list (several items, unbalanced brackets) answers RTERROR.
// - sds_getsym answers RTNORM with null for a symbol that is unset or nil.
// - sds_command evaluates an RTSTR item as a Lisp expression: RTNORM, or
//   RTERROR when it raised a Lisp error. Any other list is RTREJ.
// - sds_invoke calls the function named by the first (RTSTR) item; RTERROR
//   when there is no such function or it raised an error.
// - sds_getvar and sds_setvar know the variables of sysvar(); an unknown name
//   is RTERROR, an integer variable takes only an integer (from Lisp, only
//   one in the range of a short, as the host's buffers carry). A text variable
//   is not handed out through a caller's buffer (RTREJ).
// - A request in which the host runs out of memory (a value too large to
//   hand out as result buffers among them) answers its failure, and the
//   Lisp call it belongs to fails with "out of memory" when the module
//   returns, whatever the module handed back; the call's further requests
//   are refused (a failure answer, nothing done).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/sds.h"
#include "platform/path.h"
#include "simhost/api.h"
#include "simhost/fault.h"
#include "simhost/lisp_value.h"
#include "simhost/registry.h"

namespace vt::sim {

// One request the plug-in made of the host, in the order made.
struct VT_SIM_API Event {
    enum class Kind {
        Defun,       // name: Lisp name, detail: code
        GetFuncode,  // detail: the code answered
        GetArgs,     // detail: printed argument list, or nil
        PutSym,      // name: symbol, detail: printed value
        GetSym,      // name: symbol, detail: printed value answered, or nil
        Command,     // detail: the expression text (or printed items)
        GetVar,      // name: variable, detail: printed value answered
        SetVar,      // name: variable, detail: printed value written
        Invoke,      // detail: printed list handed over
        Alert,       // detail: text
        Printf,      // detail: text
        Fail,        // detail: text
        RetList,     // detail: printed value
        RetVoid,
        LinkerLoad,  // name: module file name, detail: the flag, 1 or 0
    };
    Kind kind;
    std::wstring name;
    std::wstring detail;
    int status = RTNORM;  // what the host answered

    // "<kind> <name> <detail>", empty parts left out, e.g.
    // "putsym GENV \"C:\\\\Apps\"", "command (load \"x.des\")", "retvoid".
    std::wstring str() const;
};

// Faults a test can inject, each a Fault (fault.h) that says which calls
// it strikes and counts those it struck. Symbol names compare
// case-insensitively, command keys as they are written.
struct VT_SIM_API Faults {
    // sds_defun answers 0 and defines nothing.
    Fault defun;
    // sds_buildlist answers null.
    Fault buildlist;
    // sds_putsym answers RTERROR and leaves the symbol unchanged, for the
    // calls that name a symbol of this map, each with its own fault.
    std::map<std::wstring, Fault> putsym;
    // sds_getsym, for the calls that name a symbol of this map: RTERROR and
    // no value when the answer is null, otherwise RTNORM with the answer
    // instead of the symbol's own value.
    struct Getsym {
        Fault fault;
        ValuePtr answer;
    };
    std::map<std::wstring, Getsym> getsym;
    // sds_getvar answers RTERROR and leaves the caller's buffer untouched.
    Fault getvar;
    // sds_command answers |status| without evaluating: for a command whose
    // text contains a key of this map (the first such key in the map's
    // order decides), or for any other command under the empty key.
    struct Command {
        Fault fault;
        int status = RTERROR;
    };
    std::map<std::wstring, Command> command;
    // sds_invoke answers RTERROR without calling anything.
    Fault invoke;
    // The dynamic linker gives back an empty module reference.
    Fault linker;
    // Not a fault: the arguments of the "call in progress" during the load
    // request (RQLOAD), the elements of a list or a single value as the one
    // argument.
    ValuePtr argsDuringLoad;
};

class VT_SIM_API Host {
  public:
    using EntryPoint = int (*)(int request);
    using Sink = std::function<void(std::wstring_view)>;

    static Host& instance();

    // Back to a fresh host: no symbols but PI, CMDECHO 1, no module, no
    // faults, no drives, an empty transcript and command line. The
    // registry and keepRecords() are kept.
    void reset();

    // Whether the host keeps the transcript, the command-line text, the
    // alerts and the failure reports, for transcript(), events(),
    // commandLine(), alerts() and failures(). Off in a new host: a session
    // then keeps nothing of what it showed. The sinks of setOutput() are
    // handed every text either way.
    void keepRecords(bool keep);

    // Asks the evaluation in progress to stop with the Lisp error
    // "Function cancelled" (the host's Ctrl-C); safe in a signal handler
    // and from another thread. A module call in progress runs to its end
    // and is then discarded. The request holds until the outermost
    // evaluation it stopped has ended, or clearCancel().
    static void cancel() noexcept;
    static bool cancelRequested() noexcept;
    static void clearCancel() noexcept;

    // The plug-in's acrxEntryPoint. Lisp calls of the functions it defines
    // become request RQSUBR with the function's code as the call in progress.
    void attachModule(EntryPoint entry);
    // Sends the load request (RQLOAD) to the attached module.
    int sendLoadRequest();

    // Reads and evaluates the forms of |source| one after the other; the
    // value of the last. A form that cannot be read ends it as an error,
    // after the forms before it have run.
    struct EvalResult {
        bool ok = true;
        ValuePtr value;        // null when the last form gave no value
        bool noValue = false;  // the last form was a call that ended in sds_retvoid
        std::wstring error;    // when !ok; empty only when memory for it ran out
    };
    EvalResult eval(std::wstring_view source);
    // Calls a Lisp function (built-in, defun'd or the module's) by name.
    EvalResult call(std::wstring_view name, const std::vector<ValuePtr>& args);

    // Symbols (case-insensitive names). Null when unset.
    ValuePtr symbol(std::wstring_view name) const;
    void setSymbol(std::wstring_view name, ValuePtr value);
    // The printed form of a symbol's value, or nothing when unset.
    std::optional<std::wstring> printedSymbol(std::wstring_view name) const;

    // System variables.
    ValuePtr sysvar(std::wstring_view name) const;
    void setSysvar(std::wstring_view name, ValuePtr value);
    // Names the module defined with sds_defun, with their codes.
    const std::map<std::wstring, int>& moduleFunctions() const;

    std::vector<Event>& transcript();
    // The events of one kind, in order.
    std::vector<Event> events(Event::Kind kind) const;
    Faults& faults();
    // Result buffers handed out and not yet released.
    long liveBuffers() const;
    // Releases of buffers that were not alive (a second release, or a list
    // the host never handed out); they are ignored.
    long strayReleases() const;

    // Where command-line text (sds_printf, princ, print), alerts and
    // failure reports go: each text is handed to its sink when one is set,
    // and kept for commandLine(), alerts() and failures() when records are
    // kept. reset() removes the sinks.
    void setOutput(Sink commandLine, Sink alert, Sink fail);
    const std::wstring& commandLine() const;
    const std::vector<std::wstring>& alerts() const;
    const std::vector<std::wstring>& failures() const;

    // Module files the dynamic linker handed out that are still referenced.
    int linkedModuleRefs() const;

    Registry& registry();

    // The drive letters of the simulated process (POSIX): the folders that
    // the plug-in's file names and the host's own (load, the linker) name
    // through them, as platform/path.h maps them. None at first.
    void setDrives(platform::DriveMap drives);
    const platform::DriveMap& drives() const;

    // Internal: the state behind the sds_ functions.
    struct State;
    State& state();

  private:
    Host();
    std::unique_ptr<State> state_;
};

}  // namespace vt::sim
