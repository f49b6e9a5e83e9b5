/*
 * Defines the shared path and folder strings, and judges an opened source by the silent-sound
 * switch, asked for at each call.
 */
#include "program_globals.h"

#include "options/job_params.h"
#include "options/transcoding_options.h"

std::string g_strConfigPath;
QString g_strOutputFolder;

bool SourceUsable(std::int32_t opened) {
  return options::SourceUsable(opened,
                               options::ReadTranscodingOptions(g_strConfigPath).silentSound);
}
