#pragma once

// Which way a port of ours faces: `Input` takes from the ports that send
// (the guitar), `Output` sends to the ports that receive (the receiver).
enum class Direction { Input, Output };
