// raytracer-render: renders a scene file to a PNG, PPM, PFM or OpenEXR picture
// without a window, for batch work, scripts and end-to-end tests.
#include "cli/command_line.h"
#include "cli/interrupt.h"
#include "cli/render_job.h"
#include "cli/scene_check.h"

int main(int argc, char** argv) {
    rt::installInterruptHandlers();
    const rt::ParsedCommandLine parsed = rt::parseCommandLine(argc, argv);
    if (!parsed.commandLine) {
        return parsed.exitStatus;
    }
    const rt::CommandLine& line = *parsed.commandLine;
    return line.check ? rt::checkScene(line) : rt::runRenderJob(line);
}
