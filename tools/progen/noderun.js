// Runs scripts for the generator's runner in one Node.js process, each in a fresh context, so
// that a program costs no start of Node.js. One request per line on standard input, a JSON
// object {"file": path, "run": bool, "timeout": ms}; one JSON answer per line:
// {"syntax": null or the message of a syntax error, "exit": 0 or 1, "out": printed text}.
// A syntax error is what `node --check` refuses; "run" false only checks.
"use strict";
const fs = require("fs");
const vm = require("vm");
const util = require("util");
const readline = require("readline");

const rl = readline.createInterface({ input: process.stdin, terminal: false });
rl.on("line", (line) => {
    const req = JSON.parse(line);
    const answer = { syntax: null, exit: 0, out: "" };
    let script;
    try {
        script = new vm.Script(fs.readFileSync(req.file, "utf8"), { filename: req.file });
    } catch (e) {
        answer.syntax = String(e && e.message);
        answer.exit = 1;
        process.stdout.write(JSON.stringify(answer) + "\n");
        return;
    }
    if (req.run) {
        const lines = [];
        const print = (...args) => { lines.push(util.format(...args) + "\n"); };
        const sandbox = { console: { log: print, error: print, info: print, warn: print } };
        try {
            script.runInNewContext(sandbox, { timeout: req.timeout || 10000 });
        } catch (e) {
            lines.push("uncaught: " + String(e && e.message) + "\n");
            answer.exit = 1;
        }
        answer.out = lines.join("");
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
});
