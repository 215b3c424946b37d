// The simulator folder: its names, and paths inside a folder that is not the
// working directory, resolved whatever the case of their components.
#include "sim_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace {

// The constants keep the simulator's own spelling, with mixed separators and case. kTrackFile and
// kRecordedTrackFile differ only in the case of their folder.
TEST(SimFolder, NamesTheFilesAsTheSimulatorWritesThem) {
  EXPECT_STREQ(SimFolder::kAirportArchive, "SYSTEM\\AIRPORT.POD");
  EXPECT_STREQ(SimFolder::kRunwayArchive, "SYSTEM\\RUNWAY.POD");
  EXPECT_STREQ(SimFolder::kNavaidArchive, "SYSTEM\\NAVAID.POD");
  EXPECT_STREQ(SimFolder::kCoastlines, "data/world_coast.dat");
  EXPECT_STREQ(SimFolder::kRivers, "data/rivers.dat");
  EXPECT_STREQ(SimFolder::kExercises, "DATA\\IFR_EXERCISES.xml");
  EXPECT_STREQ(SimFolder::kTrackFile, "data\\__ORVANDEL.dat");
  EXPECT_STREQ(SimFolder::kRecordedTrackFile, "DATA\\__ORVANDEL.dat");
  EXPECT_STREQ(SimFolder::kTrackFileName, "__ORVANDEL.dat");
}

// An empty root returns the name untouched, and a non-empty root is joined with '/' while the name
// keeps its backslash.
TEST(SimFolder, TheWorkingDirectoryGivesTheNameAsWritten) {
  const SimFolder here;
  EXPECT_EQ(here.root(), "");
  EXPECT_EQ(here.path(SimFolder::kTrackFile), "data\\__ORVANDEL.dat");
  EXPECT_EQ(SimFolder("sim").path(SimFolder::kExercises), "sim/DATA\\IFR_EXERCISES.xml");
}

// find returns the path relative to the root with the case found on disk and '/' separators, and
// resolve adds the root in front. The created folder "Data/Class" is found for kClassFolder, and
// its "HOLD" subfolder is not used.
TEST(SimFolder, ResolvesInsideItsRootIgnoringCase) {
  TempFolder temp("simfolder");
  std::filesystem::create_directories(temp.path() / "Data" / "Class" / "HOLD");
  ASSERT_TRUE(temp.write("Data/__orvandel.DAT", "x\n"));
  const std::string root = temp.path().string();
  const SimFolder sim(root);
  EXPECT_EQ(sim.find(SimFolder::kTrackFile), "Data/__orvandel.DAT");
  EXPECT_EQ(sim.resolve(SimFolder::kTrackFile), root + "/Data/__orvandel.DAT");
  EXPECT_EQ(sim.find(SimFolder::kClassFolder), "Data/Class");
  // A missing file keeps its name as written, below the folders that exist.
  EXPECT_EQ(sim.find(SimFolder::kExercises), "Data/IFR_EXERCISES.xml");
  // A trailing '/' on the root gives the same result.
  EXPECT_EQ(SimFolder(root + "/").find(SimFolder::kTrackFile), "Data/__orvandel.DAT");
}

// exists is true for a directory only; a regular file, a missing path and an empty root all give
// false.
TEST(SimFolder, ExistsOnlyForAFolder) {
  TempFolder temp("simfolder");
  ASSERT_TRUE(temp.write("file", "x"));
  EXPECT_TRUE(SimFolder(temp.path().string()).exists());
  EXPECT_FALSE(SimFolder(temp.file("file")).exists());
  EXPECT_FALSE(SimFolder(temp.file("missing")).exists());
  EXPECT_FALSE(SimFolder("").exists());
}

}  // namespace
