// The viewer's process frame: the data built before the windows, the chart window
// with its PUI panel and input handlers, the altitude profile window, and GLUT's
// main loop. Everything after start-up runs in GLUT and PUI callbacks on the one
// thread; the arithmetic they apply lives in chart_view.h and viewer_layout.h.
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <plib/fnt.h>
#include <plib/pu.h>
#include <plib/puAux.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chart_draw.h"
#include "chart_lists.h"
#include "chart_text.h"
#include "chart_view.h"
#include "class_draw.h"
#include "class_tracks.h"
#include "exercise_draw.h"
#include "follow_mode.h"
#include "ifr_exercise_set.h"
#include "installed.h"
#include "map_data_set.h"
#include "profile_draw.h"
#include "replay_draw.h"
#include "replay_session.h"
#include "sim_folder.h"
#include "simpath.h"
#include "tiled_chart.h"
#include "viewer_layout.h"
#include "viewer_options.h"
#include "cli.h"
#include "viewer/cli_description.h"  // made from viewer.cli

// Line-buffered stdout before anything prints (the track reader may, during the
// construction below), so a reader on a pipe sees each message as it comes.
static const bool stdoutLineBuffered = (std::setvbuf(stdout, nullptr, _IOLBF, 0), true);

// Built in this order before main; destroyed in reverse at exit. The coastlines and
// rivers are read in main, unless --fast takes them from their levels files.
MapDataSet theMapData(SimFolder::kTrackFile, false);
IfrExerciseSet theExercises(SimFolder::kExercises);

static int chartWindow = 0;
static int profileWindow = 0;
static fntRenderer* chartText = nullptr;
static fntTexFont* chartFont = nullptr;
static fntRenderer* profileText = nullptr;
static fntTexFont* profileFont = nullptr;

static puButton* exitButton = nullptr;
static puOneShot* userButton = nullptr;
static puButton* idButton = nullptr;
static puOneShot* ifrButton = nullptr;
static puOneShot* loadButton = nullptr;
static puSlider* longSlider = nullptr;
static puSlider* latSlider = nullptr;
static puSlider* zoomSlider = nullptr;
static puText* statusText = nullptr;
static puText* coordText = nullptr;
static puaFileSelector* fileSelector = nullptr;

// --fast: the culled drawing (tiled_chart.h), the same picture for less work.
static TiledChart* tiledChart = nullptr;

static int chartListsPending = 1;
static int profilePending = 1;
static unsigned char namesVisible = 1;
static char statusLine[kStatusLineSize] = "data";

static double meridianFactorValue = 1.0;
static ClickPosition clickPosition;
// The widget PUI reported active at the last release (see mouseInput).
static puObject* rememberedWidget = nullptr;
static FollowMode followMode;  // key 'f'; off by default
// --class: the students' track files under DATA\class; null without the option.
static ClassTracks* classTracks = nullptr;
// The replay (key r, --replay): off by default, and then nothing below changes.
static ReplaySession replaySession;
static puSlider* timeSlider = nullptr;
static puText* replayText = nullptr;
static char replayLine[kStatusLineSize] = "";
static int lastFrameMs = -1;

static ChartView currentView() {
  ChartView v;
  v.centreX = longSlider->getIntegerValue();
  v.centreY = latSlider->getIntegerValue();
  v.zoom = zoomSlider->getIntegerValue();
  v.meridianFactor = meridianFactorValue;
  return v;
}

static void updateMeridianFactor() { meridianFactorValue = meridianFactor(latSlider->getIntegerValue()); }

static void drawExerciseOverlay() { drawExercises(theExercises, chartText, chartFont); }

// ---- PUI callbacks ----

static void exitPressed(puObject*) {
  std::fprintf(stderr, "Exiting program.\n");
  std::exit(1);
}

static void userPressed(puObject*) {
  int x, y;
  if (!theMapData.loaded || !userCentre(theMapData.points, &x, &y)) return;
  longSlider->setValue(x);
  latSlider->setValue(y);
  updateMeridianFactor();
  glutPostRedisplay();
}

static void idToggled(puObject* button) { namesVisible = button->getIntegerValue() == 0 ? 1 : 0; }

static void ifrPressed(puObject*) {
  int x = 0, y = 0;
  if (theExercises.count() > 0 && theExercises.exercisePosition(0, &x, &y)) {
    longSlider->setValue(x);
    latSlider->setValue(y);
    zoomSlider->setValue(1225);  // setValue runs no callback: the ranges stay
    updateMeridianFactor();
  }
  glutPostRedisplay();
}

static void fileChosen(puObject* selector) {
  char* value = nullptr;
  selector->getValue(&value);
  std::string path = value ? value : "";
  puDeleteObject(selector);
  fileSelector = nullptr;
  // The remembered widget may be one of the selector's children: forget it so a
  // later press never calls back into a deleted widget.
  rememberedWidget = nullptr;
  glutSetWindow(chartWindow);
  if (!path.empty()) {
    std::printf("Load File:\n%s\n", path.c_str());
    std::fflush(stdout);
    theMapData.reload(path.c_str());
  } else {
    std::printf("Load canceled\n");
    std::fflush(stdout);
  }
}

static void loadPressed(puObject*) {
  if (fileSelector) return;  // one selector at a time
  int h = glutGet(GLUT_WINDOW_HEIGHT);
  static std::string startFolder;
  startFolder = simpath::resolve("data");
  fileSelector = new puaFileSelector(10, 10, h, h - 20, startFolder.c_str(), "Pick a file");
  fileSelector->setCallback(fileChosen);
  fileSelector->setChildStyle(PUCLASS_ONESHOT, PUSTYLE_BOXED);
  fileSelector->setChildBorderThickness(PUCLASS_ONESHOT, 5);
  fileSelector->setChildColour(PUCLASS_SLIDER, PUCOL_FOREGROUND, 0.5f, 0.5f, 0.5f, 1.0f);
}

static void latitudeChanged(puObject*) { updateMeridianFactor(); }

static void zoomChanged(puObject*) {
  SliderRanges r;
  if (!rangesForZoom(zoomSlider->getIntegerValue(), longSlider->getIntegerValue(),
                     latSlider->getIntegerValue(), &r))
    return;
  longSlider->setMinValue(r.longMin);
  longSlider->setMaxValue(r.longMax);
  latSlider->setMinValue(r.latMin);
  latSlider->setMaxValue(r.latMax);
  glutPostRedisplay();
}

// ---- follow mode ----

static void centreOnLastPoint() {
  int x, y;
  if (!theMapData.loaded || !followCentre(theMapData.points, &x, &y)) return;
  longSlider->setValue(x);
  latSlider->setValue(y);
  updateMeridianFactor();
}

// ---- the class (--class) ----

// Every frame: the class folder is looked at once a second, changed files re-read.
static void classStep() {
  if (classTracks->refresh(glutGet(GLUT_ELAPSED_TIME) / 1000.0) && theMapData.loaded)
    scaleForProfile(theMapData.points, TrackFile::maxAltitude);  // the students' loads may raise its top
}

// Follow mode with a class: every student who is flying in view, and the single
// track with them while it is being recorded too. False when no student is flying:
// the single track is then followed as without --class.
static bool followClass(const FileStamp& singleTrack) {
  const int64_t now = wallClockNs();
  std::vector<ChartPosition> positions = classTracks->activePositions(now);
  if (positions.empty()) return false;
  if (theMapData.loaded && !theMapData.points.empty() && isActive(singleTrack, now))
    positions.push_back(ChartPosition{theMapData.points.back().longitude, theMapData.points.back().latitude});
  ClassView v;
  if (!classFollowView(positions, zoomSlider->getIntegerValue(), &v)) return false;
  longSlider->setValue(v.centreX);
  latSlider->setValue(v.centreY);
  zoomSlider->setValue(v.zoom);  // as "IFR" does: the slider ranges stay
  updateMeridianFactor();
  return true;
}

static void selectNextStudent() {
  classTracks->selectNext();
  const std::string& name = classTracks->selected();
  std::printf("Student: %s\n", name.empty() ? "none" : name.c_str());
  std::fflush(stdout);
}

static void composeStatus(const ChartView& view) {
  char latitude[kLatLonTextSize], longitude[kLatLonTextSize];
  formatLatLon(latitude, longitude, view.centreX, view.centreY);
  const Student* student = classTracks ? classTracks->selectedStudent() : nullptr;
  if (student)
    composeStudentStatusLine(statusLine, longitude, latitude, meshSizeNm(view.zoom), student->name.c_str());
  else
    composeStatusLine(statusLine, longitude, latitude, meshSizeNm(view.zoom));
}

// Once a second while following: re-read the track when it changed, then centre.
static void followStep() {
  if (!followMode.due(glutGet(GLUT_ELAPSED_TIME) / 1000.0)) return;
  const std::string path = theMapData.fileName;  // reload copies into fileName
  const FileStamp stamp = fileStamp(path);
  const bool changed = followMode.changed(stamp);
  if (changed) theMapData.reload(path.c_str());
  if (classTracks && followClass(stamp)) return;
  if (changed) centreOnLastPoint();
}

// ---- GLUT input ----

// ---- the replay ----

static void setReplayWidgets();
static const Exceedance* jumpedExceedance();

static void toggleReplay() {
  replaySession.replay.toggle();
  if (!replaySession.replay.on()) replaySession.clear();
  setReplayWidgets();
  std::printf(replaySession.replay.on() ? "Replay on\n" : "Replay off\n");
  std::fflush(stdout);
}

// A key of the chart window while the replay is on: true when it took it.
static bool replayKey(unsigned char key) {
  Replay& r = replaySession.replay;
  if (!r.on()) return false;
  if (r.typing()) {
    if (key == '\r' || key == '\n') return r.key(ReplayKey::Enter);
    if (key == 27) return r.key(ReplayKey::Escape);
    if (key == 8 || key == 127) return r.key(ReplayKey::Backspace);
    return r.key(ReplayKey::Text, static_cast<char>(key));
  }
  switch (key) {
    case ' ': return r.key(ReplayKey::PlayPause);
    case '[': return r.key(ReplayKey::Slower);
    case ']': return r.key(ReplayKey::Faster);
    case 'g': return r.key(ReplayKey::GoTo);
    case 'n': return r.key(ReplayKey::Next);
    case 'p': return r.key(ReplayKey::Previous);
    default: return false;
  }
}

static bool replaySpecialKey(int key) {
  Replay& r = replaySession.replay;
  if (!r.on() || r.typing()) return false;
  const bool shift = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
  switch (key) {
    case GLUT_KEY_LEFT: return r.key(shift ? ReplayKey::BackLong : ReplayKey::Back);
    case GLUT_KEY_RIGHT: return r.key(shift ? ReplayKey::ForwardLong : ReplayKey::Forward);
    case GLUT_KEY_HOME: return r.key(ReplayKey::Home);
    case GLUT_KEY_END: return r.key(ReplayKey::End);
    default: return false;
  }
}

// After each replay key and slider move, the time on standard output as well: a
// record of the session (and what the window tests read).
static void printReplayTime() {
  const Replay& r = replaySession.replay;
  char part[kStatusLineSize];
  composeReplayStatus(part, sizeof part, r, replaySession.shownElapsed(), replaySession.shownUtc(), jumpedExceedance());
  std::printf("Replay at %.1f s%s\n", replaySession.shownElapsed(), part);
  if (const Exceedance* e = jumpedExceedance()) {
    char text[kStatusLineSize];
    composeExceedanceText(text, sizeof text, *e);
    std::printf("Exceedance %s\n", text);
  } else if (!r.message().empty()) {
    std::printf("Replay: %s\n", r.message().c_str());
  }
  std::fflush(stdout);
}

static void timeSliderMoved(puObject* slider) {
  Replay& r = replaySession.replay;
  r.seek(timeForSlider(slider->getFloatValue(), r.start(), r.end()));
  printReplayTime();
}

// The slider and the line above it exist from the first r on, hidden while it is off.
static void setReplayWidgets() {
  const bool on = replaySession.replay.on();
  if (on && !timeSlider) {
    glutSetWindow(chartWindow);
    const PanelLayout p = panelLayout(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    timeSlider = new puSlider(kLongSliderStart.x, kTimeSliderY, p.longWidth, FALSE);
    timeSlider->setMinValue(0);
    timeSlider->setMaxValue(1);
    timeSlider->setValue(1.0f);
    timeSlider->setCallback(timeSliderMoved);
    replayText = new puText(kStatusTextX, kReplayTextY);
    replayText->setColour(PUCOL_LABEL, 1, 1, 1, 1);
    replayText->setLabel(replayLine);
  }
  if (timeSlider) {
    if (on) {
      timeSlider->reveal();
      replayText->reveal();
    } else {
      timeSlider->hide();
      replayText->hide();
    }
  }
  // The status line grows by the time: "coord" steps aside while it does.
  if (on)
    coordText->hide();
  else
    coordText->reveal();
}

// Every frame while replaying: the tracks, the clock, the slider.
static void replayStep() {
  const int now = glutGet(GLUT_ELAPSED_TIME);
  const double wall = lastFrameMs < 0 ? 0 : (now - lastFrameMs) / 1000.0;
  lastFrameMs = now;
  std::vector<ReplaySource> sources;
  if (theMapData.loaded)
    sources.push_back(ReplaySource{"", theMapData.fileName, "DATA\\debrief.json", &theMapData.points});
  std::string selected;
  if (classTracks) {
    for (const Student& st : classTracks->students())
      if (st.drawn())
        sources.push_back(ReplaySource{st.name, st.track->fileName, "DATA\\class\\" + st.name + "\\debrief.json",
                                       &st.track->points});
    selected = classTracks->selected();
  }
  replaySession.update(sources, selected);
  Replay& r = replaySession.replay;
  r.advance(wall);
  // While the slider is dragged it sets the time; otherwise it shows it.
  if (puActiveWidget() != timeSlider) timeSlider->setValue(static_cast<float>(sliderForTime(r.time(), r.start(), r.end())));
}

// The exceedance the last n or p jumped to, null when the time moved since.
static const Exceedance* jumpedExceedance() {
  const int m = replaySession.replay.mark();
  const std::vector<Exceedance>& all = replaySession.exceedances();
  return m >= 0 && static_cast<size_t>(m) < all.size() ? &all[static_cast<size_t>(m)] : nullptr;
}

static void composeReplayLines() {
  char part[kStatusLineSize];
  composeReplayStatus(part, sizeof part, replaySession.replay, replaySession.shownElapsed(), replaySession.shownUtc(),
                      jumpedExceedance());
  std::strncat(statusLine, part, kStatusLineSize - std::strlen(statusLine) - 1);
  const Replay& r = replaySession.replay;
  if (const Exceedance* e = jumpedExceedance())
    composeExceedanceText(replayLine, sizeof replayLine, *e);
  else if (!r.message().empty())
    std::snprintf(replayLine, sizeof replayLine, "%s", r.message().c_str());
  else
    replayLine[0] = '\0';
  replayText->setLabel(replayLine);
}

static bool replayCut(const std::string& key, TrackAt* at) {
  for (const ReplayTrack& t : replaySession.tracks())
    if (t.source.key == key) return replaySession.at(t, at);
  return false;
}

static void keyboardInput(unsigned char key, int, int) {
  const bool taken = puKeyboard(key, PU_DOWN);
  if (!taken && replayKey(key)) {
    printReplayTime();
    glutPostRedisplay();
    return;
  }
  if (!taken && key == 'r') toggleReplay();
  if (!taken && key == '\t' && classTracks) selectNextStudent();
  if (!taken && key == 'f') {
    followMode.toggle();
    // As "IFR" does, the zoom is set without its callback: the slider ranges stay.
    if (followMode.on()) zoomSlider->setValue(followZoom(zoomSlider->getIntegerValue()));
    std::printf(followMode.on() ? "Follow on\n" : "Follow off\n");
    std::fflush(stdout);
  }
  glutPostRedisplay();
}

static void specialInput(int key, int, int) {
  if (replaySpecialKey(key))
    printReplayTime();
  else
    puKeyboard(key + PU_KEY_GLUT_SPECIAL_OFFSET, PU_DOWN);
  glutPostRedisplay();
}

static void mouseInput(int button, int state, int x, int y) {
  if (state == GLUT_UP) rememberedWidget = puActiveWidget();
  if (!puMouse(button, state, x, y)) {
    int w = glutGet(GLUT_WINDOW_WIDTH);
    int h = glutGet(GLUT_WINDOW_HEIGHT);
    const int zoom = zoomSlider->getIntegerValue();
    if (rememberedWidget) {
      rememberedWidget->invokeActiveCallback();
      puSetActiveWidget(rememberedWidget, 0, 0);
    }
    int cx, cy;
    chartMouseEvent(&clickPosition, state == GLUT_DOWN, zoom, x, y, w, h, &cx, &cy);
    longSlider->setValue(cx);
    latSlider->setValue(cy);
    updateMeridianFactor();
  }
  glutPostRedisplay();
}

static void motionInput(int x, int y) {
  puMouse(x, y);
  glutPostRedisplay();
}

static void chartReshape(int w, int h) {
  const PanelLayout p = panelLayout(w, h);
  longSlider->setSize(p.longWidth, p.longHeight);
  latSlider->setSize(p.latWidth, p.latHeight);
  latSlider->setPosition(p.latX, p.latY);
  zoomSlider->setSize(p.zoomWidth, p.zoomHeight);
  puObject* buttons[kButtonCount] = {exitButton, userButton, idButton, ifrButton, loadButton};
  for (int i = 0; i < kButtonCount; ++i)
    if (buttons[i]) buttons[i]->setPosition(buttonLeft(i), p.buttonY);
  if (timeSlider) timeSlider->setSize(p.longWidth, p.longHeight);
}

// ---- frames ----

static void enableBlending() {
  glEnable(GL_BLEND);
  glAlphaFunc(GL_GREATER, 0.1f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// PUI restores the viewport it sets for its widgets, and the reshape handlers leave
// it alone, so each frame fits it to the window: a resized window (or the profile
// window, created at the chart's size and then reshaped) shows its whole drawing.
static void fitViewport() {
  glViewport(0, 0, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

// The chart at the replay's time: every track cut there, the aircraft on each.
static void drawReplayFrame(const ChartView& view) {
  TrackAt single;
  const bool cut = theMapData.loaded && replayCut("", &single);
  const TrackCut singleCut = cutOf(single);
  drawChart(view, namesVisible != 0, theMapData, drawExerciseOverlay, tiledChart, ChartParts::All,
            cut ? &singleCut : nullptr);
  std::vector<TrackAt> aircraft;
  if (cut) aircraft.push_back(single);
  if (classTracks) {
    std::vector<StudentDrawing> drawings = classTracks->drawings();
    for (StudentDrawing& d : drawings) {
      TrackAt a;
      if (!replayCut(d.name, &a)) continue;
      d.cut = true;
      d.at = cutOf(a);
      aircraft.push_back(a);
    }
    drawStudents(view, drawings, chartText, chartFont);
  }
  for (const TrackAt& a : aircraft) drawAircraft(view, a);
}

static void chartDisplay() {
  fitViewport();
  glClearColor(0.43f, 0.47f, 0.41f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (chartListsPending) {
    enableBlending();
    glEnable(GL_MAP1_VERTEX_3);
    chartListsPending = 0;
    if (tiledChart)
      tiledChart->build(theMapData, chartText, chartFont);
    else
      buildChartLists(theMapData, chartText, chartFont);
    theExercises.resolve(theMapData.database.vors, theMapData.database.ndbs);
    if (tiledChart) tiledChart->indexExercises(theExercises);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-kChartHalfWidth, kChartHalfWidth, -kChartHalfHeight, kChartHalfHeight);
    glMatrixMode(GL_MODELVIEW);
    theExercises.printReport(stdout);
    std::fflush(stdout);
  }
  if (classTracks) classStep();
  followStep();
  const ChartView view = currentView();
  if (replaySession.replay.on()) {
    replayStep();
    drawReplayFrame(view);
  } else {
    drawChart(view, namesVisible != 0, theMapData, drawExerciseOverlay, tiledChart);
    if (classTracks) drawStudents(view, classTracks->drawings(), chartText, chartFont);
  }

  composeStatus(view);
  if (replaySession.replay.on()) composeReplayLines();
  statusText->setLabel(statusLine);

  puDisplay();
  glutSwapBuffers();
  glutPostRedisplay();
}

static void profileDisplay() {
  glutSetWindow(profileWindow);
  fitViewport();
  glClearColor(0.43f, 0.47f, 0.41f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (profilePending) {
    enableBlending();
    profilePending = 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-100, 1100, -100, 1100);
    glMatrixMode(GL_MODELVIEW);
  }
  glPushMatrix();
  glDisable(GL_TEXTURE_2D);
  const Student* student = classTracks ? classTracks->selectedStudent() : nullptr;
  if (student && student->track)
    drawProfile(*student->track, profileText, profileFont, studentStyle(student->styleIndex).colour);
  else
    drawProfile(theMapData, profileText, profileFont);
  TrackAt at;
  if (replaySession.replay.on() && replayCut(student ? student->name : "", &at)) drawProfileCursor(at.elapsedScaled);
  glPopMatrix();
  puDisplay();  // the profile window is current: PUI draws its widgets (none)
  glutSwapBuffers();
  glutPostRedisplay();
}

static void profileReshape(int, int) {}

// ---- start-up ----

static void styleButton(puButton* b, const char* legend, puCallback cb) {
  b->setLegend(legend);
  b->setCallback(cb);
  b->setStyle(PUSTYLE_BOXED);
  b->setColourScheme(0.1f, 0.3f, 1.6f, 1.0f);
  b->setLegendPlace(PUPLACE_CENTERED_LEFT);
}

static puSlider* makeSlider(const SliderPlace& place, const char* legend, float minValue,
                            float maxValue, puCallback cb) {
  puSlider* s = new puSlider(place.x, place.y, place.length, place.vertical ? TRUE : FALSE);
  s->setLegend(legend);
  s->setMinValue(minValue);
  s->setMaxValue(maxValue);
  if (cb) s->setCallback(cb);
  s->setValue(0);
  return s;
}

static puText* makeText(int x, int y, const char* label) {
  puText* t = new puText(x, y);
  t->setColour(PUCOL_LABEL, 1, 1, 1, 1);
  t->setLabel(label);
  return t;
}

static fntTexFont* loadFont() {
  // PLIB reports a missing or bad font itself; the text of that window stays empty.
  // The simulator folder's own font, else the one the package installed.
  static std::string path;
  path = simpath::resolve("data\\Helvetica.txf");
  if (::access(path.c_str(), R_OK) != 0) {
    const std::string packaged = installed::file(std::string("share/") + installed::kPackage + "/Helvetica.txf");
    if (!packaged.empty()) path = packaged;
  }
  fntTexFont* font = new fntTexFont;
  font->load(path.c_str());
  return font;
}

static void createPanel() {
  WidgetBox b = buttonBoxAtStart(0);
  exitButton = new puButton(b.left, b.bottom, b.right, b.top);
  styleButton(exitButton, "Exit", exitPressed);
  b = buttonBoxAtStart(1);
  userButton = new puOneShot(b.left, b.bottom, b.right, b.top);
  styleButton(userButton, "User", userPressed);
  b = buttonBoxAtStart(2);
  idButton = new puButton(b.left, b.bottom, b.right, b.top);
  styleButton(idButton, " ID ", idToggled);
  b = buttonBoxAtStart(3);
  ifrButton = new puOneShot(b.left, b.bottom, b.right, b.top);
  styleButton(ifrButton, "IFR", ifrPressed);
  longSlider = makeSlider(kLongSliderStart, "Long", -18000, 18000, nullptr);
  latSlider = makeSlider(kLatSliderStart, "LT", -13500, 13500, latitudeChanged);
  zoomSlider = makeSlider(kZoomSliderStart, "ZM", 0, 2500, zoomChanged);
  statusText = makeText(kStatusTextX, kStatusTextY, "data");
  coordText = makeText(kCoordTextX, kCoordTextY, "coord");
}

static void createProfileWindow() {
  profileWindow = glutCreateWindow("USER_ALTITUDE_VIEWER");
  glutPositionWindow(80, 100);
  glutReshapeWindow(480, 480);
  glutDisplayFunc(profileDisplay);
  glutReshapeFunc(profileReshape);
  glutIdleFunc(profileDisplay);
  profileText = new fntRenderer;
  profileFont = loadFont();
}

int main(int argc, char** argv) {
  (void)stdoutLineBuffered;
  if (wantsHelp(argc, argv)) {
    // The same text as the manual page: both come from viewer.cli.
    cli::Description d;
    std::string error;
    cli::Description::read(kCliDescription, &d, &error);
    std::fputs(cli::helpText(d, "viewer").c_str(), stdout);
    return 0;
  }
  // Our options are taken out before GLUT reads the rest of the command line.
  if (takeFastOption(&argc, argv))
    tiledChart = new TiledChart;
  else
    theMapData.readPolylines();
  if (takeClassOption(&argc, argv)) classTracks = new ClassTracks(SimFolder::kClassFolder);
  const bool replayAtStart = takeReplayOption(&argc, argv);
  chartListsPending = 1;
  profilePending = 1;
  glutInitWindowPosition(80, 80);
  glutInitWindowSize(640, 480);
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  chartWindow = glutCreateWindow("TULM_COAST_&_RIVERS_VIEWER");
  glutDisplayFunc(chartDisplay);
  glutKeyboardFunc(keyboardInput);
  glutSpecialFunc(specialInput);
  glutMouseFunc(mouseInput);
  glutMotionFunc(motionInput);
  glutPassiveMotionFunc(motionInput);
  glutIdleFunc(chartDisplay);
  glutReshapeFunc(chartReshape);
  puInit();
  chartText = new fntRenderer;
  chartFont = loadFont();
  createPanel();
  if (theMapData.loaded) {
    WidgetBox b = buttonBoxAtStart(4);
    loadButton = new puOneShot(b.left, b.bottom, b.right, b.top);
    styleButton(loadButton, "Load", loadPressed);
    createProfileWindow();
  }
  if (classTracks) {
    // A class has students to profile even without the single track.
    if (!profileWindow) createProfileWindow();
    // The status line grows by the selected student's name: "coord" moves out of its way.
    coordText->setPosition(kClassCoordTextX, kCoordTextY);
  }
  if (replayAtStart) toggleReplay();
  glutMainLoop();
  return 0;
}
