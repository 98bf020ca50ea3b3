// The simulated host as the stand-in host executable drives it: plain C
// functions of vt_hostbridge.dll (built by g++ over the simulated host),
// which an executable of another C++ ABI can call. Texts are wide (16-bit).
#pragma once

extern "C" {

// The process's arguments after the program's name: how many, and each.
__declspec(dllimport) int vtBridgeArgumentCount();
__declspec(dllimport) const wchar_t* vtBridgeArgument(int index);
// A fresh simulated host whose registry holds the entries of the .reg file;
// command-line text, alerts and failures go to standard output as the host
// command writes them. 0 when the file cannot be read.
__declspec(dllimport) int vtBridgeStart(const wchar_t* registryFile);
// The address of the simulated host's sds_ function of that name.
__declspec(dllimport) void* vtBridgeSdsFunction(const char* name);
// The plug-in's acrxEntryPoint, then the load request through it.
__declspec(dllimport) int vtBridgeLoad(int (*entryPoint)(int request));
// Evaluates the text, writes its value as a line of its own; 0 on a Lisp
// error (reported on standard error).
__declspec(dllimport) int vtBridgeEvaluate(const wchar_t* source);
// Result buffers handed out and not released; releases of buffers that were
// not alive.
__declspec(dllimport) long vtBridgeLiveBuffers();
__declspec(dllimport) long vtBridgeStrayReleases();
// A line on standard error; the end of the output on standard output.
__declspec(dllimport) void vtBridgeComplain(const wchar_t* text);
__declspec(dllimport) void vtBridgeFinish();
}
