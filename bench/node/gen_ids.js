// Writes N identity numbers, one a line, to standard output: mostly valid
// 18-character numbers, with 15-character ones and every kind of fault mixed in.
// A fixed seed makes every run check the same file.
'use strict';

const count = Number(process.argv[2] || 1000000);
let seed = 12345;
function rand(n) {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  return (seed >>> 8) % n;
}
const regions = ['110101', '310104', '440106', '510107', '410102', '320102', '330106', '420111'];
const factors = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2];
const checks = '10X98765432';
const pad = (v, n) => String(v).padStart(n, '0');

function body17() {
  const year = 1930 + rand(90);
  return regions[rand(regions.length)] + year + pad(1 + rand(12), 2) + pad(1 + rand(28), 2) +
      pad(rand(1000), 3);
}
function checkOf(b) {
  let sum = 0;
  for (let i = 0; i < 17; i++) sum += (b.charCodeAt(i) - 48) * factors[i];
  return checks[sum % 11];
}

const lines = new Array(count);
for (let i = 0; i < count; i++) {
  const b = body17();
  const id = b + checkOf(b);
  const kind = rand(20);
  let line;
  if (kind < 12) line = id;                                            // valid, 18
  else if (kind < 14) line = id.slice(0, 6) + id.slice(8, 17);         // valid, 15
  else if (kind < 16) line = b + (checkOf(b) === '0' ? '1' : '0');     // check character
  else if (kind === 16) line = id.slice(0, 17);                        // length
  else if (kind === 17) line = id.slice(0, 9) + 'A' + id.slice(10);    // format
  else if (kind === 18) line = id.slice(0, 10) + '13' + id.slice(12);  // month 13
  else line = id.toLowerCase();                                        // x kept lower-case
  lines[i] = line;
}
process.stdout.write(lines.join('\n') + '\n');
