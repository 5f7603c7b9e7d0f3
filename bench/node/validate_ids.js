// Checks every line of a file with one of the public npm validators and writes
// one result a line, so that it does the same work as zor-cli check-id.
// Usage: node validate_ids.js id-validator|idcard INPUT OUTPUT
// The packages come from NODE_PATH (a temporary install made by the caller).
'use strict';

const fs = require('fs');
const [which, input, output] = process.argv.slice(2);

let check;
if (which === 'id-validator') {
  const IDValidator = require('id-validator');
  const validator = new IDValidator();
  check = (s) => validator.isValid(s);
} else if (which === 'idcard') {
  const idcard = require('idcard');
  check = (s) => idcard.verify(s);
} else {
  console.error('unknown validator: ' + which);
  process.exit(2);
}

const lines = fs.readFileSync(input, 'utf8').split('\n');
if (lines.length && lines[lines.length - 1] === '') lines.pop();
const results = new Array(lines.length);
let valid = 0;
for (let i = 0; i < lines.length; i++) {
  let s = lines[i];
  if (s.endsWith('\r')) s = s.slice(0, -1);
  const ok = check(s);
  if (ok) valid++;
  results[i] = ok ? 'ok' : 'fault';
}
fs.writeFileSync(output, results.join('\n') + '\n');
console.error(which + ': ' + valid + ' of ' + lines.length + ' valid');
