/*
 * Builds source text for the benchmarks by appending numbered modules until a line target is
 * reached. Each module holds an enumeration, an interface and up to eight generic classes that
 * implement this interface. While the classes are written, a second text collects one statement
 * per class that creates and uses it; the caller gets this text through an optional pointer, and
 * it does not count towards the target. The output depends on the arguments alone, so repeated
 * runs measure the same program.
 */
#pragma once
// A fully typed program of about `targetLines` lines (the main code after them adds one line per
// class): modules with interfaces, enumerations,
// generic classes with constraints, overloads, nullable fields, properties and loops.
#include <string>

namespace kelv::bench {

// The main code goes to `mainOut` when given (a file of modules holds no statements).
inline std::string generateTypedProgram(int targetLines, std::string* mainOut = nullptr) {
  // The target is checked only between classes and modules, so the last ones are finished past it.
  // For a target of 100, the opening takes 7 lines and each class 59: after two classes the count
  // is 125, and the closing brace makes 126. A target of 0 or less gives an empty text.
  std::string out;
  int lines = 0;
  // Counts one line per call, so the text passed in must hold no line break of its own.
  auto line = [&](const std::string& text) {
    out += text;
    out += '\n';
    ++lines;
  };
  // One import reaches every module, as a real program's main file imports a few.
  std::string mainImports = "import System;\nimport Shop;\n";
  // Gathered even when the caller asks for no main code, and then dropped.
  std::string mainLines;
  for (int m = 0; lines < targetLines; ++m) {
    const std::string mod = "Shop.Part" + std::to_string(m);
    // The import is written once, ahead of the first module, because all modules share one file.
    if (m == 0) line("import System;");
    line("module " + mod + " {");

    line("    public enum Color" + std::to_string(m) + " : int { Red = 1, Green = 2, Blue = 4 }");
    line("    public interface IShape" + std::to_string(m) + "<T : IComparable<T>> {");
    line("        double area();");
    line("        T key();");
    line("    }");
    for (int c = 0; c < 8 && lines < targetLines; ++c) {
      // Carries both numbers, as in Store2_5, so no two classes of the program share a name.
      const std::string cls = "Store" + std::to_string(m) + "_" + std::to_string(c);
      // The main code uses every class, so that elimination keeps the whole program.
      mainLines +=
          "Console.log(Part" + std::to_string(m) + "." + cls + "<System.String, int>.create(\"k\").describe(true));\n";
      // K has the same constraint as the interface's own parameter, which it is passed to.
      line("    public class " + cls + "<K : IComparable<K>, V> : IShape" + std::to_string(m) + "<K> {");
      line("        private K mKey;");
      line("        private V? mValue;");
      line("        private string? mLabel = null;");
      line("        private int[] mCounts = [];");
      line("        private static int sCreated = 0;");
      line("        public " + cls + "(K key, V? value) {");
      line("            mKey = key;");
      line("            mValue = value;");
      line("            sCreated++;");
      line("        }");
      line("        public override double area() {");
      line("            double total = 0.0;");
      line("            for (int i = 0; i < mCounts.length; i++) {");
      line("                total += (mCounts[i] ?? 0) * 1.5;");
      line("            }");
      line("            return total;");
      line("        }");
      line("        public override K key() {");
      line("            return mKey;");
      line("        }");
      line("        public int add(int amount) {");
      line("            mCounts.push(amount);");
      line("            return mCounts.length;");
      line("        }");
      // Calls the one-argument overload, so resolving the call depends on the argument count.
      line("        public int add(int amount, string label) {");
      line("            mLabel = label;");
      line("            return add(amount);");
      line("        }");
      line("        public string describe(bool verbose) {");
      line("            string text = mLabel ?? \"unnamed\";");
      line("            int index = 0;");
      line("            while (index < mCounts.length && verbose) {");
      line("                if (mCounts[index] > 10) {");
      line("                    text = text + \", big \" + index.toString();");
      line("                } else {");
      line("                    text = text + \", small\";");
      line("                }");
      line("                index = index + 1;");
      line("            }");
      line("            foreach (int count in mCounts) {");
      line("                if (count == 0) continue;");
      line("                text += count.toString();");
      line("            }");
      line("            return text;");
      line("        }");
      line("        public V? find(K wanted, V? fallback) {");
      line("            if (mKey.compare(wanted) == Comparison.EQUAL) return mValue;");
      line("            return fallback;");
      line("        }");
      // The main code enters each class here. The null passed for the value fits because the
      // constructor takes a nullable V.
      line("        public static " + cls + "<K, V> create(K key) {");
      line("            " + cls + "<K, V> store = new " + cls + "<K, V>(key, null);");
      line("            store.add(1, \"first\");");
      line("            return store;");
      line("        }");
      line("        property int size() {");
      line("            return mCounts.length;");
      line("        }");
      line("    }");
    }
    line("}");
  }
  // Replaces whatever the caller's string held. The two imports are written even when there are no
  // classes.
  if (mainOut) *mainOut = mainImports + mainLines;
  return out;
}

}  // namespace kelv::bench
