// The lint of the page's JavaScript, its benchmark and its browser tests: eslint's recommended
// rules, with the globals of the place each file runs in. Run from the repository's root by
// tools/static-checks.sh (run_eslint).
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  // An Emscripten JS library: its {{{ }}} macros are filled in by Emscripten before it is
  // JavaScript, so it is not JavaScript yet.
  { ignores: ['src/platform/web/web_files.js', 'tests/web/verify_files.js'] },
  js.configs.recommended,
  {
    // The page: a script put in front of the program by Emscripten (--pre-js), which gives it
    // Module and the file system.
    files: ['src/platform/web/*.js'],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: 'script',
      globals: {
        ...globals.browser,
        Module: 'writable',
        FS: 'readonly',
        IDBFS: 'readonly',
        Asyncify: 'readonly',
        addRunDependency: 'readonly',
        HEAPU8: 'readonly',
        HEAP32: 'readonly',
        stringToUTF8: 'readonly',
        removeRunDependency: 'readonly',
        // The page's parts, each a --pre-js of its own, meet through these.
        VX: 'writable',
        VXReplays: 'writable',
        VXHall: 'writable',
      },
    },
    rules: {
      // VX is read by the program's own JavaScript (EM_JS). Unused variables only warn here while
      // the page is being reworked (unused catch bindings, `catch (e)`): make this an error
      // again once they are gone.
      'no-unused-vars': ['warn', { varsIgnorePattern: '^VX' }],
      // Each part declares its own VX name, which the others know as a global.
      'no-redeclare': ['error', { builtinGlobals: false }],
    },
  },
  {
    // The benchmark and the tests: node programs driving the page in chromium.
    files: ['bench/*.js', 'tests/web/*.js'],
    // The functions they hand to the page (page.evaluate) run there, with the browser's globals
    // and the program's file system.
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'commonjs',
      globals: { ...globals.node, ...globals.browser, FS: 'readonly' },
    },
  },
];
