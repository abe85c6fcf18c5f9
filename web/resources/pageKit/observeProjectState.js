// projectService's state changes as an RxJS stream: unsubscribing the stream
// unsubscribes from projectService.
import { Observable } from 'rxjs';

/**
 * @param {{ subscribeProjectState: (listener: Function, options?: object) => () => void }} projectService
 * @param {boolean} [emitCurrent] deliver the current state at once (default true)
 * @returns {Observable<{ projectId: string, repositoryState: any, domainState: any, revision: number }>}
 */
export function observeProjectState(projectService, emitCurrent = true) {
  return new Observable((subscriber) => {
    let unsubscribe;
    try {
      unsubscribe = projectService.subscribeProjectState((change) => subscriber.next(change), { emitCurrent });
    } catch (err) {
      subscriber.error(err);
      return undefined;
    }
    return () => {
      if (typeof unsubscribe === 'function') unsubscribe();
    };
  });
}
