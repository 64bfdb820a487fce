// Writes the page's service worker (web/sw.js) with the build's files: each with its
// SHA-256 as an integrity check, and the cache named after them all.
//   node PageWorker.mjs TEMPLATE OUTPUT DIR FILE...
// index.html is kept as the folder's own address, "./", which is how the page is opened.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [template, output, dir, ...files] = process.argv.slice(2);
// The worker's own text too: a worker that differs in anything keeps a cache of its own.
const all = createHash('sha256').update(readFileSync(template));
const entries = files.map((file) => {
  const bytes = readFileSync(join(dir, file));
  all.update(file).update('\0').update(createHash('sha256').update(bytes).digest());
  return { url: file === 'index.html' ? './' : file,
    integrity: `sha256-${createHash('sha256').update(bytes).digest('base64')}` };
});
let text = readFileSync(template, 'utf8');
const fill = (from, to) => {
  if (!text.includes(from)) throw new Error(`${template}: no "${from}" to fill in`);
  text = text.replace(from, to);
};
fill('const FILES = [];  // the build\'s: { url, integrity }',
  `const FILES = ${JSON.stringify(entries, null, 2)};`);
fill('const VERSION = \'unbuilt\';', `const VERSION = '${all.digest('hex').slice(0, 16)}';`);
writeFileSync(output, text);
