// The report the graphics service hands an engine's `onRenderState` hook.

/**
 * The story's pointer ({sectionId, lineId, …}) of a render report: the one it
 * carries, else the one its system state names (a deep copy, made only when
 * read).
 */
export function reportedPointer(report) {
  if (report?.pointer) return report.pointer;
  const contexts = Array.isArray(report?.systemState?.contexts) ? report.systemState.contexts : [];
  const context = contexts[contexts.length - 1];
  return context?.pointers?.[context?.currentPointerMode ?? 'read'];
}
