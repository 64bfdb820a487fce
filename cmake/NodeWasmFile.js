// Put before a Node program's loader (--pre-js). This emscripten fetches the module
// whenever a global fetch exists, and Node's own (Node 18 and later) takes no file path:
// "Failed to parse URL". Given the module's bytes, read here from the file beside this
// script (frant.js reads frant.wasm), the loader fetches nothing.
Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
