// The debrief of a classroom: every student's flight measured as the single track
// is (debrief_run.h), and one table of students by exercises with each
// exercise's key figures, for a person (text) or a program (JSON, CSV).
//
// A classroom session keeps each student's track file in DATA/class/<NAME>/
// (NAME of letters, digits, '-' and '_') and archives each finished flight as
// DATA/flights/<UTC>-<NAME>.dat beside its full-rate record.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "debrief/debrief_grade.h"
#include "debrief/debrief_output.h"

// A student's folder name as the classroom writes it: letters, digits, '-', '_'.
bool isStudentName(const std::string& name);

// The students of a class folder (its sub-folders with a student's name), sorted.
std::vector<std::string> classStudents(const std::string& classFolder);

struct ClassStudent {
  std::string name;
  std::string problem;  // why the flight could not be measured; empty when it was
  DebriefReport report;
};

struct ClassReport {
  std::string folder;  // the class folder, as named to the program
  std::string title;   // the exercise set's
  Standard standard = Standard::None;
  double minDurationS = kMinExceedanceS;
  std::vector<ExerciseDebrief> exercises;  // the columns: each exercise as resolved, not measured
  std::vector<ClassStudent> students;
};

// A table of the key figures: a row per figure of each exercise, a column per
// student; printed in bands of students that fit `width` characters.
void writeClassText(std::FILE* out, const ClassReport& report, size_t width = 100);
// {"class": FOLDER, "exercises": [...], "students": [{"name": NAME, ..., "exercises": [...]}]}
void writeClassJson(std::FILE* out, const ClassReport& report);
// student,index,form,navaid,metric,value: a row per student, exercise and key figure.
void writeClassCsv(std::FILE* out, const ClassReport& report);
