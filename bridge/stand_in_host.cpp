/*
 * Loads a plug-in with dlopen, gives it a table of host functions, and records every call the
 * plug-in makes back, together with any misuse it sees, such as a wrong handle or a block freed
 * twice. The free host functions reach the object through activeHost, which the constructor sets,
 * so a StandInHost must be alive whenever the plug-in calls in. The expected order is: construct
 * (load and resolve the five DLL entry points), startUp (the plug-in receives hostTable and fills
 * callbackTable), then installMenu, events and fly, then kill and unload. straightFlight and
 * parseFlightScript build the FlightSample lists, and runRecordingSession plays one through a
 * whole start-fly-stop session.
 */
#include "bridge/stand_in_host.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace {

// Set by each constructor and cleared by a destructor only if it still points at that object, so
// the most recently built host receives all calls.
StandInHost* activeHost = nullptr;

// The handle the host gives out; the reads check they get it back.
const unsigned char kAircraftHandle[16] = {'A', 'C', 'F', 'T', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

std::string quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : std::string("(null)"); }

std::string blockText(void* block) {
  if (!block) return "null";
  // 0 from blockNumber means the pointer is not a live block this host handed out.
  int n = activeHost ? activeHost->blockNumber(block) : 0;
  return n ? "block#" + std::to_string(n) : "foreign-block";
}

bool handleOk(AircraftHandle* handle, const char* who) {
  // memcmp compares all 16 bytes. On a mismatch the problem is recorded and the caller skips the
  // read, leaving the output untouched.
  if (handle && std::memcmp(handle->bytes, kAircraftHandle, sizeof kAircraftHandle) == 0) return true;
  activeHost->problems.push_back(std::string(who) + ": not the handle from hostGetAircraft");
  return false;
}

void* hostNewBlock(int32_t referenceNumber) {
  // Filled with 0xFF, so a block the plug-in should have cleared shows it did not.
  void* block = std::malloc(64);
  std::memset(block, 0xFF, 64);
  // Registered before the call is recorded, so the log line already shows the block's number.
  activeHost->addBlock(block);
  activeHost->record("hostNewBlock(" + std::to_string(referenceNumber) + ") -> " + blockText(block));
  return block;
}

void hostRegister(uint32_t value, uint32_t classTag, uint32_t idTag) {
  char v[16];
  std::snprintf(v, sizeof v, "0x%x", value);
  activeHost->record("hostRegister(" + std::string(v) + ", " + tagText(classTag) + ", " + tagText(idTag) + ")");
}

void hostGetAircraft(AircraftHandle* handle) {
  activeHost->record("hostGetAircraft");
  if (handle) std::memcpy(handle->bytes, kAircraftHandle, sizeof kAircraftHandle);
}

void hostGetPosition(AircraftHandle* handle, double position[3]) {
  activeHost->record("hostGetPosition");
  if (!handleOk(handle, "hostGetPosition") || !position) return;
  position[0] = activeHost->aircraft.latitude;
  position[1] = activeHost->aircraft.longitude;
  position[2] = activeHost->aircraft.altitude;
}

void hostGetAuxValues(AircraftHandle* handle, double values[3]) {
  activeHost->record("hostGetAuxValues");
  if (!handleOk(handle, "hostGetAuxValues") || !values) return;
  // Only the third is the recorder's; the others are filled so a stray read shows.
  values[0] = -1.0;
  values[1] = -2.0;
  values[2] = activeHost->aircraft.aux;
}

void hostGetSpeed(AircraftHandle* handle, float* speed) {
  activeHost->record("hostGetSpeed");
  if (!handleOk(handle, "hostGetSpeed") || !speed) return;
  *speed = activeHost->aircraft.speed;
}

void hostFreeBlock(void* block) {
  // The text is built before erase, while the block still counts as live, so the log names its
  // number. A second free, or a pointer the host never handed out, erases nothing, is recorded as
  // a problem and is not passed to free.
  activeHost->record("hostFreeBlock(" + blockText(block) + ")");
  if (activeHost->liveBlocks.erase(block)) {
    std::free(block);
  } else {
    activeHost->problems.push_back("hostFreeBlock: not a live block");
  }
}

float hostElapsedTime() {
  activeHost->record("hostElapsedTime");
  // The elapsed time of the current sample, which is the dt a script or straightFlight gave it,
  // not a running total.
  return activeHost->aircraft.elapsed;
}

void hostOpenWindow(uint32_t windowTag, const char* windowFile, void* block) {
  activeHost->record("hostOpenWindow(" + tagText(windowTag) + ", " + quoted(windowFile) + ", " + blockText(block) +
                     ")");
  if (block && !activeHost->liveBlocks.count(block))
    activeHost->problems.push_back("hostOpenWindow: not a live block");
  // A null file name is stored as "". Opening a tag that is already open replaces its entry, so
  // one close removes it.
  activeHost->openWindows[windowTag] = windowFile ? windowFile : "";
}

void hostCloseWindow(uint32_t windowTag) {
  activeHost->record("hostCloseWindow(" + tagText(windowTag) + ")");
  activeHost->openWindows.erase(windowTag);
}

int hostIsWindowOpen(uint32_t windowTag) {
  int open = activeHost->openWindows.count(windowTag) ? 1 : 0;
  activeHost->record("hostIsWindowOpen(" + tagText(windowTag) + ") -> " + std::to_string(open));
  return open;
}

void hostAddMenu(int zero, uint32_t menuBarTag, uint32_t menuTag, const char* title) {
  activeHost->record("hostAddMenu(" + std::to_string(zero) + ", " + tagText(menuBarTag) + ", " + tagText(menuTag) +
                     ", " + quoted(title) + ")");
  activeHost->menus.push_back(tagText(menuBarTag) + "/" + tagText(menuTag) + " " + (title ? title : ""));
}

void hostAddMenuItem(int zero, uint32_t menuBarTag, uint32_t menuTag, uint32_t itemTag, const char* title) {
  activeHost->record("hostAddMenuItem(" + std::to_string(zero) + ", " + tagText(menuBarTag) + ", " +
                     tagText(menuTag) + ", " + tagText(itemTag) + ", " + quoted(title) + ")");
  activeHost->menus.push_back(tagText(menuBarTag) + "/" + tagText(menuTag) + "/" + tagText(itemTag) + " " +
                              (title ? title : ""));
}

void hostCheckMenuItem(int zero, uint32_t menuBarTag, uint32_t menuTag, uint32_t itemTag, int checked) {
  activeHost->record("hostCheckMenuItem(" + std::to_string(zero) + ", " + tagText(menuBarTag) + ", " +
                     tagText(menuTag) + ", " + tagText(itemTag) + ", " + std::to_string(checked) + ")");
  // Keyed by "bar/menu/item", so a later check of the same item overwrites the earlier one.
  activeHost->checkMarks[tagText(menuBarTag) + "/" + tagText(menuTag) + "/" + tagText(itemTag)] = checked;
}

void hostActivateWindow(uint32_t windowTag) { activeHost->record("hostActivateWindow(" + tagText(windowTag) + ")"); }

void hostNotifyWindow(uint32_t windowTag) { activeHost->record("hostNotifyWindow(" + tagText(windowTag) + ")"); }

// Slots this host does not provide: say which one and stop the process.
template <int Slot>
void unlistedSlot() {
  // Each slot has its own instantiation, so the message can name the exact index the plug-in used.
  std::fprintf(stderr, "orvandel-host: the plug-in called host slot %d, which this host does not provide\n", Slot);
  std::fflush(stderr);
  std::abort();
}

// The fold expression writes every index from 0 to kHostTableEntries-1. The constructor then
// overwrites the slots it provides, so the fill must come first.
template <int... Slots>
void fillUnlisted(HostEntry* table, std::integer_sequence<int, Slots...>) {
  ((table[Slots] = &unlistedSlot<Slots>), ...);
}

template <class Fn>
HostEntry entry(Fn fn) {
  // The plug-in calls each entry through the type its own slot expects, so each function here must
  // match that slot's signature.
  return reinterpret_cast<HostEntry>(fn);
}

}  // namespace

// The most significant byte comes first. Four printable bytes such as 'a','b','c','d' give
// "'abcd'"; if any byte is below 32 or above 126, the whole tag is printed as hex, so 0x00000001
// gives "0x00000001".
std::string tagText(uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char c = static_cast<unsigned char>(tag >> shift);
    if (c < 32 || c > 126) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08x", tag);
      return hex;
    }
    text += static_cast<char>(c);
  }
  return "'" + text + "'";
}

StandInHost::StandInHost(const std::string& pluginPath) {
  activeHost = this;
  std::memset(&info, 0xAB, sizeof info);  // a pattern, so untouched bytes show
  // Callbacks the plug-in's init does not fill stay null, and the wrappers below then do nothing.
  std::memset(callbackTable, 0, sizeof callbackTable);
  fillUnlisted(hostTable, std::make_integer_sequence<int, kHostTableEntries>());
  hostTable[SlotNewBlock] = entry(&hostNewBlock);
  hostTable[SlotRegister] = entry(&hostRegister);
  hostTable[SlotGetAircraft] = entry(&hostGetAircraft);
  hostTable[SlotGetPosition] = entry(&hostGetPosition);
  hostTable[SlotGetAuxValues] = entry(&hostGetAuxValues);
  hostTable[SlotGetSpeed] = entry(&hostGetSpeed);
  hostTable[SlotFreeBlock] = entry(&hostFreeBlock);
  hostTable[SlotElapsedTime] = entry(&hostElapsedTime);
  hostTable[SlotOpenWindow] = entry(&hostOpenWindow);
  hostTable[SlotCloseWindow] = entry(&hostCloseWindow);
  hostTable[SlotIsWindowOpen] = entry(&hostIsWindowOpen);
  hostTable[SlotAddMenu] = entry(&hostAddMenu);
  hostTable[SlotAddMenuItem] = entry(&hostAddMenuItem);
  hostTable[SlotCheckMenuItem] = entry(&hostCheckMenuItem);
  hostTable[SlotActivateWindow] = entry(&hostActivateWindow);
  hostTable[SlotNotifyWindow] = entry(&hostNotifyWindow);

  // RTLD_LOCAL: two copies of the plug-in in one process keep separate state.
  library = ::dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW resolves all of the plug-in's symbols at load, so an unresolved one fails here with
  // dlerror's text rather than at its first call.
  if (!library) {
    const char* why = ::dlerror();
    error = why ? why : "dlopen failed";
    return;
  }
  dllGetSDKVersion = reinterpret_cast<DLLGetSDKVersionFn>(::dlsym(library, "DLLGetSDKVersion"));
  dllInitPrivate = reinterpret_cast<DLLInitPrivateFn>(::dlsym(library, "DLLInitPrivate"));
  dllInit = reinterpret_cast<DLLInitFn>(::dlsym(library, "DLLInit"));
  dllGetReferenceNumber = reinterpret_cast<DLLGetReferenceNumberFn>(::dlsym(library, "DLLGetReferenceNumber"));
  dllKill = reinterpret_cast<DLLKillFn>(::dlsym(library, "DLLKill"));
  // If a symbol is missing, loaded stays false but the library stays open until unload, so every
  // wrapper returns 0 or does nothing.
  if (!dllGetSDKVersion || !dllInitPrivate || !dllInit || !dllGetReferenceNumber || !dllKill) {
    error = "the plug-in lacks one of DLLGetSDKVersion, DLLInitPrivate, DLLInit, DLLGetReferenceNumber, DLLKill";
    return;
  }
  loaded = true;
}

StandInHost::~StandInHost() {
  unload();
  // Runs after unload, freeing the blocks the plug-in never returned.
  for (void* block : liveBlocks) std::free(block);
  if (activeHost == this) activeHost = nullptr;
}

void StandInHost::record(const std::string& call) {
  if (keepCalls) calls.push_back(call);
  if (onCall) onCall(call);
}

int StandInHost::blockNumber(void* block) const {
  auto it = blockNumbers.find(block);
  // A block that has been freed keeps its old entry in blockNumbers, but it is not live, so it
  // reads as 0.
  return it != blockNumbers.end() && liveBlocks.count(block) ? it->second : 0;
}

void StandInHost::addBlock(void* block) {
  liveBlocks.insert(block);
  // Numbered in the order handed out; an address the allocator reuses gets a new number.
  blockNumbers[block] = ++blocksHandedOut;
}

int32_t StandInHost::getSDKVersion() { return loaded ? dllGetSDKVersion() : 0; }
int32_t StandInHost::initPrivate(int32_t referenceNumber) {
  return loaded ? dllInitPrivate(hostTable, referenceNumber) : 0;
}
int32_t StandInHost::init(uint32_t registerValue) {
  return loaded ? dllInit(callbackTable, &info, registerValue) : 0;
}
int32_t StandInHost::getReferenceNumber() { return loaded ? dllGetReferenceNumber() : 0; }
void StandInHost::kill() {
  if (loaded) dllKill();
}

bool StandInHost::startUp(int32_t referenceNumber, uint32_t registerValue) {
  if (!loaded) return false;
  // Each step is called before && ok is applied, so all four entry points run and appear in the
  // log even after an earlier step fails. Success needs SDK version 200, init returning 1, and
  // both reference-number steps echoing the number given.
  bool ok = getSDKVersion() == 200;
  ok = initPrivate(referenceNumber) == referenceNumber && ok;
  ok = init(registerValue) == 1 && ok;
  ok = getReferenceNumber() == referenceNumber && ok;
  return ok;
}

void StandInHost::unload() {
  if (library) ::dlclose(library);
  library = nullptr;
  loaded = false;
  // Clearing the callbacks keeps the wrappers from jumping into code that dlclose has unmapped.
  std::memset(callbackTable, 0, sizeof callbackTable);
}

void StandInHost::installMenu() {
  if (auto fn = reinterpret_cast<InstallMenuFn>(callbackTable[EntryInstallMenu])) fn();
}
void StandInHost::tick() {
  if (auto fn = reinterpret_cast<TickFn>(callbackTable[EntryTick])) fn();
}
void StandInHost::handleEvent(uint32_t first, uint32_t windowTag, uint32_t controlTag, uint32_t eventTag,
                              uint32_t itemTag) {
  if (auto fn = reinterpret_cast<HandleEventFn>(callbackTable[EntryHandleEvent]))
    fn(first, windowTag, controlTag, eventTag, itemTag);
}
void StandInHost::createViewData(uint32_t classTag, uint32_t idTag, void** out) {
  if (auto fn = reinterpret_cast<CreateViewDataFn>(callbackTable[EntryCreateViewData])) fn(classTag, idTag, out);
}
void StandInHost::disposeViewData(void** cell) {
  if (auto fn = reinterpret_cast<DisposeViewDataFn>(callbackTable[EntryDisposeViewData])) fn(cell);
}

void StandInHost::chooseMenuItem() { handleEvent(0, tags::menuBar, tags::menu, tags::select, tags::menuItem); }

void StandInHost::pressControl(uint32_t control) {
  handleEvent(0, tags::controlWindow, control, makeTag("push"), 0);
}

void StandInHost::closeWindowByUser(uint32_t window) {
  // Removed first, so a hostIsWindowOpen from inside the plug-in's close handling already reports
  // the window closed.
  openWindows.erase(window);
  handleEvent(0, window, 0, tags::close, 0);
}

void StandInHost::fly(const FlightSample& sample) {
  // Set before tick, so the position and speed reads made during that tick see this sample.
  aircraft = sample;
  tick();
}

std::vector<FlightSample> straightFlight(int ticks, double startLatitude, double startLongitude, double altitude,
                                         double headingDegrees, float speed, double aux, float dt) {
  std::vector<FlightSample> samples;
  if (ticks <= 0) return samples;
  samples.reserve(static_cast<size_t>(ticks));
  const double pi = 3.14159265358979323846;
  const double heading = headingDegrees * pi / 180.0;
  double lat = startLatitude, lon = startLongitude;
  for (int i = 0; i < ticks; ++i) {
    // One nautical mile (6077 ft) is one minute of arc, 60 arc-seconds.
    double arcSeconds = static_cast<double>(speed) * dt / 6077.0 * 60.0;
    lat += arcSeconds * std::cos(heading);
    // East-west arc-seconds are stretched by 1 / cos(latitude); within 1e-6 of a pole the
    // longitude is left unchanged rather than divided by almost zero.
    double cosLat = std::cos(lat / 3600.0 * pi / 180.0);
    if (std::fabs(cosLat) > 1e-6) lon += arcSeconds * std::sin(heading) / cosLat;
    // Positions are in arc-seconds: latitude is clamped to plus or minus 90 degrees (324000) and
    // longitude wrapped into 0 to 360 degrees (1296000). The first sample is already one step past
    // the start.
    if (lat > 324000.0) lat = 324000.0;
    if (lat < -324000.0) lat = -324000.0;
    lon = std::fmod(lon, 1296000.0);
    if (lon < 0) lon += 1296000.0;
    FlightSample s;
    s.latitude = lat;
    s.longitude = lon;
    s.altitude = altitude;
    s.speed = speed;
    s.aux = aux;
    s.elapsed = dt;
    samples.push_back(s);
  }
  return samples;
}

bool parseFlightScript(const std::string& text, std::vector<FlightSample>* samples, std::string* error) {
  samples->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before skipping, so error messages give the line's place in the text, blank and
    // comment lines included.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    double v[6];
    int count = 0;
    while (count < 6 && fields >> v[count]) ++count;
    std::string rest;
    // A seventh token of any kind, or a token such as "6x" that leaves "x" behind, fails here. On
    // any error, samples keeps the lines read before it.
    if (count != 6 || (fields >> rest) || !fields.eof()) {
      if (error) *error = "line " + std::to_string(number) + ": expected six numbers: lat lon alt v x dt";
      return false;
    }
    bool finite = true;
    for (double d : v) finite = finite && std::isfinite(d);
    if (!finite) {
      if (error) *error = "line " + std::to_string(number) + ": numbers must be finite";
      return false;
    }
    FlightSample s;
    s.latitude = v[0];
    s.longitude = v[1];
    s.altitude = v[2];
    s.speed = static_cast<float>(v[3]);
    s.aux = v[4];
    s.elapsed = static_cast<float>(v[5]);
    samples->push_back(s);
  }
  return true;
}

void runRecordingSession(StandInHost& host, int mode, const std::vector<FlightSample>& samples) {
  host.installMenu();
  host.chooseMenuItem();
  // Set before the start control is pressed, so a position read when recording starts sees the
  // first sample, not stale values.
  if (!samples.empty()) host.aircraft = samples.front();
  // Any mode other than 5 presses the mode-1 start control.
  host.pressControl(mode == 5 ? tags::startMode5 : tags::startMode1);
  for (const FlightSample& s : samples) host.fly(s);
  host.pressControl(tags::stop);
  host.kill();
}
