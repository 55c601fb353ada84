// Runs a script as Node.js runs a file, in a function of its own, several times in this
// process, and prints the least processor time of a run in milliseconds: the figure leaves out
// the process's start-up, which dwarfs the programs here. What the script logs is dropped.
"use strict";
const fs = require("fs");
const vm = require("vm");

const [file, runsText] = process.argv.slice(2);
const body = vm.compileFunction(fs.readFileSync(file, "utf8"), [], { filename: file });
const log = console.log;
let best = Infinity;
console.log = () => {};
try {
  for (let run = 0; run < Number(runsText || 10); run++) {
    const start = process.cpuUsage();
    body();
    const used = process.cpuUsage(start);
    best = Math.min(best, (used.user + used.system) / 1000);
  }
} finally {
  console.log = log;
}
console.log(best.toFixed(1));
