#include "export/run_state.h"

#include "platform/output_file.h"

namespace tarvik {

RunSeams::RunSeams() : Output(&FileSystemOutput()), OutputBufferSize(OutputWriter::kBufferSize) {}

}  // namespace tarvik
